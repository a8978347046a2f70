#include "console.h"

#include <cstdio>

namespace velmarin::boardsim {

void print_line(std::string_view line) {
  // A reader that went away must not stop the boards: SIGPIPE is ignored and errors are dropped.
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void print_error(std::string_view message) {
  std::fprintf(stderr, "velmarin-boardsim: %.*s\n", static_cast<int>(message.size()),
               message.data());
  std::fflush(stderr);
}

}  // namespace velmarin::boardsim
