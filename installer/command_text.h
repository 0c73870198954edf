// Splitting an uninstall command into its words and unquoting a word.
#pragma once

#include <string>
#include <vector>

namespace kx::installer {

// A blank outside double quotes ends a word; each double quote switches
// between inside and outside and stays in the word; empty words are dropped.
std::vector<std::string> split_command_line(const std::string& command);

// Removes enclosing double quotes, as often as they enclose the text.
std::string unquote(std::string text);

}  // namespace kx::installer
