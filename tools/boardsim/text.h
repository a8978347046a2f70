#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmarin::boardsim {

// Whole-string integer: decimal, or hexadecimal with a 0x prefix. Nothing on any stray character.
std::optional<long long> parse_int(std::string_view text);
// Whole-string finite decimal number.
std::optional<double> parse_double(std::string_view text);

std::string_view trim(std::string_view text);
// Words separated by blanks (spaces, tabs, CR).
std::vector<std::string_view> split_words(std::string_view text);

// strerror(errno) prefixed with what was being done: "open /x: No such file or directory".
std::string errno_message(std::string_view what);

}  // namespace velmarin::boardsim
