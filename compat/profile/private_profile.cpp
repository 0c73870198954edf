// Reading one value of an INI-style settings file as GetPrivateProfileString does.
#include "private_profile.h"

#include <strings.h>

#include <sstream>

#include "regular_file.h"

namespace kx::profile {
namespace {

// The whole file is loaded under a size limit, then searched line by line in one pass that
// remembers whether it is inside the wanted section. The first matching key ends the search; each
// other way out gives the fallback, cut to the same length.
const char* const blanks = " \t\r\n\f\v";
constexpr std::size_t max_file_bytes = std::size_t(4) << 20;

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

bool same_name(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

std::string unquote(const std::string& value) {
  // Two characters are needed, or a lone quote would count as both its opening and closing one.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

std::string cut(const std::string& text, std::size_t max_chars) {
  return text.size() > max_chars ? text.substr(0, max_chars) : text;
}

}  // namespace

std::string read_string(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& fallback, std::size_t max_chars) {
  // A settings file is small and regular: a FIFO or a huge file in its
  // place reads as a missing file.
  std::string content;
  if (kx::files::read_regular(file, max_file_bytes, content) != kx::files::read_status::ok)
    return cut(fallback, max_chars);
  std::istringstream in(content);

  // The wanted names are trimmed just as those in the file, so blanks in the caller's names do not
  // matter.
  const std::string wanted_section = trim(section);
  const std::string wanted_key = trim(key);
  bool first_line = true;
  bool in_section = false;
  std::string line;
  while (std::getline(in, line)) {
    // The byte-order mark has to go before the line is examined, or a "[" behind it would not be
    // seen as a section.
    if (first_line && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    first_line = false;
    line = trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // The lookup ends with the first section of the wanted name.
      if (in_section) break;
      const auto close = line.find(']');
      const std::string name =
          trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      // Text after the bracket is ignored: "[ other ] trailing" names "other". Without a closing
      // bracket the rest of the line is the name.
      in_section = same_name(name, wanted_section);
      continue;
    }
    if (!in_section) continue;
    // The first equals sign divides the line, so "two==b=c" holds "=b=c" under "two". Trimming
    // comes before unquoting, which keeps blanks inside quotes.
    const auto equal = line.find('=');
    if (equal == std::string::npos) continue;
    if (same_name(trim(line.substr(0, equal)), wanted_key))
      return cut(unquote(trim(line.substr(equal + 1))), max_chars);
  }
  return cut(fallback, max_chars);
}

}  // namespace kx::profile
