// Splitting an uninstall command into its words and unquoting a word.
#include "command_text.h"

namespace kx::installer {

std::vector<std::string> split_command_line(const std::string& command) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (const char c : command) {
        if (c == '"') {
            quoted = !quoted;
            // Keeping the mark lets unquote strip it later: "a b" c gives two words, the first
            // still in its quotes.
            word += c;
        } else if (c == ' ' && !quoted) {
            if (!word.empty()) {
                words.push_back(word);
            }
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no blank after it; an unclosed quote ends here too.
    if (!word.empty()) {
        words.push_back(word);
    }
    return words;
}

std::string unquote(std::string text) {
    // The size test stops a lone quote mark, both front and back, from matching.
    while (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    }
    return text;
}

}  // namespace kx::installer
