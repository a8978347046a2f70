#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "params.h"
#include "servo.h"

namespace velmarin::boardsim {

struct ParamOverride {
  Key key;
  int value;
};

struct FixedAnswer {
  std::uint8_t id;
  std::uint8_t v1;
  std::uint8_t v2;
};

// How one board behaves. Options before the first --com fill a shared copy that every --com
// starts from; options after a --com change that board only.
struct BoardOptions {
  int com = 0;
  std::vector<ParamOverride> params;  // applied in order over the EEPROM file
  std::vector<FixedAnswer> answers;   // a later entry for the same id wins
  std::string never_answer;           // ids (bytes) never answered
  bool silent = false;
  double noise_bytes_per_s = 0;
  int delay_ms = 0;
  std::optional<double> unplug_after_s;
  std::optional<double> replug_after_s;
  bool start_disabled = false;
  bool factory = false;                 // start from a freshly flashed board's values, not the file
  bool lenient_frames = false;          // recover from broken frames like the tool's decoder
  std::optional<int> reset_on_open_ms;  // reset (silent this long) whenever a tool opens it
  std::optional<int> read_bps;          // read at most this many bytes per second
  int stall_read_ms = 0;                // stop reading this long after each open
  std::string drop_first_answer;        // ids whose first request after an open goes unanswered
  bool drop_first_answer_all = false;   // ... for every id
  MotorSettings motor;                  // how the motors answer their drive
};

struct Options {
  std::string port_dir;    // empty: $VELMARIN_PORT_DIR, else the user's config folder
  std::string log_dir;     // empty: the port folder
  std::string eeprom_dir;  // empty: the log folder
  std::optional<std::uint64_t> seed;
  std::vector<BoardOptions> boards;
};

enum class ParseStatus { kRun, kHelp, kError };

ParseStatus parse_options(int argc, const char* const* argv, Options* out, std::string* error);
// Fills the folders left empty from the environment. False when no home folder is known.
bool resolve_folders(Options* options, std::string* error);
std::string usage_text();

}  // namespace velmarin::boardsim
