#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "board_model.h"
#include "link/frame.h"
#include "options.h"
#include "pty_link.h"
#include "rx_log.h"

namespace velmarin::boardsim {

struct Folders {
  std::string port_dir;
  std::string log_dir;
  std::string eeprom_dir;
};

// The starting parameters of a board: defaults, then its EEPROM file, then the --param overrides.
bool load_start_params(const BoardOptions& options, const std::string& eeprom_path, Params* out,
                       std::string* error);

// One simulated board on the wire: its pseudo-terminal (while plugged), the frame decoder, the
// model, the fault switches, the receive log and its timed events (delayed answers, noise,
// unplug/replug). Driven by the main loop: fd() to watch, on_readable() when it is readable,
// service() when next_due() has come.
class SimBoard {
 public:
  SimBoard(BoardOptions options, Folders folders, const Params& params, std::uint64_t seed,
           TimePoint now);

  // Opens the receive log and plugs the board in.
  bool start(TimePoint now, std::string* error);

  int com() const { return options_.com; }
  std::string name() const { return "COM" + std::to_string(options_.com); }
  std::string link_path() const;
  std::string eeprom_path() const;
  bool plugged() const { return link_ != nullptr; }
  int fd() const { return link_ ? link_->master_fd() : -1; }
  BoardModel& model() { return model_; }

  void on_readable(TimePoint now);
  void service(TimePoint now);
  std::optional<TimePoint> next_due() const;

  // Both print the line that tells the driver about the change.
  bool plug(TimePoint now, std::string* error);
  void unplug();
  // Manual unplug/replug takes over: pending timed ones are dropped.
  void cancel_schedule();

 private:
  static constexpr std::size_t kMaxDelayed = 4096;  // like a full transmit buffer: drop beyond

  void handle_frame(const Frame& frame, TimePoint now);
  std::optional<Frame> answer_for(std::uint8_t id, TimePoint now);
  void store();
  void send(const Frame& frame);
  bool write_or_drop(const std::uint8_t* data, std::size_t size);
  void schedule_noise(TimePoint now);
  void write_noise();
  void run_timers(TimePoint now);

  const BoardOptions options_;
  const Folders folders_;
  BoardModel model_;
  std::unique_ptr<PtyLink> link_;
  FrameParser parser_;
  RxLog rx_log_;
  std::deque<std::pair<TimePoint, Frame>> delayed_;
  std::mt19937_64 rng_;
  std::optional<TimePoint> next_noise_;
  std::optional<TimePoint> unplug_at_;
  std::optional<TimePoint> replug_at_;
  bool write_error_reported_ = false;
};

}  // namespace velmarin::boardsim
