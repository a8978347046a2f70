#pragma once

#include <functional>
#include <string_view>

#include "board_model.h"

namespace velmarin::boardsim {

class SimBoard;

// Runs one stdin command line:
//   unplug N | replug N | get N KEY | set N KEY VALUE | quit
// N is the COM number. "get" and "set" answer "value N KEY V"; anything wrong answers
// "error ...". Blank lines are ignored.
struct ControlContext {
  std::function<SimBoard*(int com)> find_board;
  bool* quit = nullptr;
};

void run_command(std::string_view line, const ControlContext& context, TimePoint now);

}  // namespace velmarin::boardsim
