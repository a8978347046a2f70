#pragma once

#include <bitset>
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
#include "read_gate.h"
#include "rx_log.h"
#include "wire_decoder.h"

namespace velmarin::boardsim {

struct Folders {
  std::string port_dir;
  std::string log_dir;
  std::string eeprom_dir;
};

// The starting parameters of a board, which are also its EEPROM image: the simulator's defaults
// and then its EEPROM file, or the factory values (--factory: a freshly flashed board, the file
// is not read); then the --param overrides.
bool load_start_params(const BoardOptions& options, const std::string& eeprom_path, Params* out,
                       std::string* error);

// One simulated board on the wire: its pseudo-terminal (while plugged), the frame decoder, the
// model and its EEPROM image, the fault switches, the receive log and its timed events (delayed
// answers, noise, unplug/replug, pauses). Driven by the main loop: fd() to watch while
// wants_input(), on_readable() when it is readable, service() when next_due() has come.
//
// Besides the model's own behaviour it plays what happens between the wire and the firmware:
// - the port being opened by a tool (seen as the tool's flush, PtyLink): a reset when asked
//   for, a stall, the re-arming of the answers to drop;
// - a reset: silent for a while (frames that arrive are swallowed by the boot loader), the
//   working values back from the EEPROM image;
// - "sav": the EEPROM writes keep the firmware busy ~150 ms; it reads nothing meanwhile and
//   handles what arrived afterwards, in order.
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

  // True while the board would read its port now (plugged, not stalled, not busy).
  bool wants_input(TimePoint now);
  void on_readable(TimePoint now);
  void service(TimePoint now);
  std::optional<TimePoint> next_due(TimePoint now) const;
  // Stops reading the port for `ms` (0: reading resumes now).
  void stall(int ms, TimePoint now);

  // Both print the line that tells the driver about the change.
  bool plug(TimePoint now, std::string* error);
  void unplug();
  // Manual unplug/replug takes over: pending timed ones are dropped.
  void cancel_schedule();

 private:
  static constexpr std::size_t kMaxDelayed = 4096;  // like a full transmit buffer: drop beyond

  void take(QByteArrayView bytes, TimePoint now);
  bool handle_held(TimePoint now);
  void handle_frame(const Frame& frame, TimePoint now);
  void on_open(TimePoint now);
  void arm_dropped_answers();
  std::optional<Frame> answer_for(std::uint8_t id, TimePoint now);
  void store(TimePoint now);
  void send(const Frame& frame);
  bool write_or_drop(const std::uint8_t* data, std::size_t size);
  void schedule_noise(TimePoint now);
  void write_noise();
  void run_timers(TimePoint now);

  const BoardOptions options_;
  const Folders folders_;
  Params stored_;  // the EEPROM image: what "sav" writes and a reset restores
  BoardModel model_;
  std::unique_ptr<PtyLink> link_;
  WireDecoder decoder_;
  ReadGate gate_;
  RxLog rx_log_;
  std::deque<Frame> held_;                  // read, waiting for the end of an EEPROM save
  std::optional<TimePoint> busy_until_;     // an EEPROM save in progress
  std::optional<TimePoint> booting_until_;  // a reset in progress
  std::bitset<256> drop_armed_;             // ids whose next answer is lost
  std::deque<std::pair<TimePoint, Frame>> delayed_;
  std::mt19937_64 rng_;
  std::optional<TimePoint> next_noise_;
  std::optional<TimePoint> unplug_at_;
  std::optional<TimePoint> replug_at_;
  bool write_error_reported_ = false;
};

}  // namespace velmarin::boardsim
