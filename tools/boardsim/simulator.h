#pragma once

#include <memory>
#include <vector>

#include "event_sources.h"
#include "options.h"
#include "sim_board.h"

namespace velmarin::boardsim {

// Every board on one thread: a poll() loop over the signal pipe, stdin and the pseudo-terminal of
// each plugged board that reads at the moment, sleeping until the next descriptor is readable or
// the next timed event of any board is due (no fixed tick, so an idle simulator does not wake up at
// all).
class Simulator {
 public:
  explicit Simulator(Options options);
  // Sets up the folders and boards, prints "ready", serves until quit or a stop signal; the links
  // are gone when it returns. 0 on a clean stop, 1 when setting up failed.
  int run();

 private:
  bool make_folders(std::string* error) const;
  bool start_boards(std::string* error);
  void serve();
  int poll_timeout_ms(TimePoint now) const;
  void read_commands(TimePoint now);
  SimBoard* find_board(int com);

  const Options options_;
  SignalPipe signals_;
  LineReader commands_;
  std::vector<std::unique_ptr<SimBoard>> boards_;
  bool quit_ = false;
};

}  // namespace velmarin::boardsim
