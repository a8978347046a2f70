#pragma once

#include <functional>
#include <string_view>

#include "board_model.h"

namespace velmarin::boardsim {

class SimBoard;

// Runs one stdin command line:
//   unplug N | replug N | stall N MS | get N KEY | set N KEY VALUE | quit
// N is the COM number. "get", "set" and "stall" answer "value N KEY V" (KEY "stall" for the
// last); anything wrong answers "error ...". Blank lines are ignored.
struct ControlContext {
  std::function<SimBoard*(int com)> find_board;
  bool* quit = nullptr;
};

void run_command(std::string_view line, const ControlContext& context, TimePoint now);

}  // namespace velmarin::boardsim
