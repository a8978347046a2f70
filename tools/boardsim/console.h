#pragma once

#include <string_view>

namespace velmarin::boardsim {

// One line on stdout, flushed at once: whoever drives the simulator waits for these lines.
void print_line(std::string_view line);
// A diagnostic on stderr, prefixed with the program name.
void print_error(std::string_view message);

}  // namespace velmarin::boardsim
