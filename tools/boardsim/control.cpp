/*
 * Executes one command line against the simulated boards and prints the answer. run_command splits
 * the line, deals with quit and unknown verbs, looks the board up by its COM number and hands the
 * remaining words to run_board_command. Reads go through get_value, which tries parameter names
 * before board state; writes go through set_value, which checks the range before it touches the
 * board. One `now` is passed all the way down, so every step of a command acts at the same
 * instant.
 */
#include "control.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "console.h"
#include "sim_board.h"
#include "text.h"

namespace velmarin::boardsim {
namespace {

void reply_error(std::string_view text) {
  print_line("error " + std::string(text));
}

constexpr long long kMaxStallMs = 600000;

// Board state that is not a parameter: motor index 0/1 from the trailing digit.
std::optional<int> state_value(SimBoard& board, std::string_view key, TimePoint now) {
  BoardModel& m = board.model();
  if (key == "enabled") return m.disable_flags(now) == 0 ? 1 : 0;
  if (key == "flags") return m.disable_flags(now);
  // The two words above carry no motor digit, so they are matched first. From here the last
  // character picks the motor: "pos2" gives motor index 1 and stem "pos".
  if (key.size() < 2 || (key.back() != '1' && key.back() != '2')) return std::nullopt;
  const int motor = key.back() - '1';
  const std::string_view stem = key.substr(0, key.size() - 1);
  if (stem == "pos") return static_cast<int>(std::lround(m.position(motor, now)));
  if (stem == "target") return m.target(motor);
  if (stem == "pwm") return m.pwm(motor, now);
  return std::nullopt;
}

// Each key that set_value accepts can also be read here, which the reply to "set" depends on.
std::optional<int> get_value(SimBoard& board, std::string_view key, TimePoint now) {
  if (const auto param = key_from_name(key)) return board.model().params().get(*param);
  return state_value(board, key, now);
}

// Sets a parameter, a target (clipped as a target frame is), a position (which may cut the motor
// out) or all enable flags at once; false with a message otherwise.
bool set_value(SimBoard& board, std::string_view key, long long value, TimePoint now,
               std::string* why) {
  BoardModel& m = board.model();
  int max = 0;
  const auto param = key_from_name(key);
  // This first pass settles the upper limit and refuses keys that cannot be written, such as pwm1
  // or flags. The board stays untouched until the range check has passed.
  if (param) {
    max = key_max(*param);
  } else if (key == "target1" || key == "target2" || key == "pos1" || key == "pos2") {
    max = BoardModel::kMaxPosition;
  } else if (key == "enabled") {
    max = 1;
  } else {
    *why = "cannot set '" + std::string(key) + "'";
    return false;
  }
  // Checked on the long long, before the casts to int below: 65536 for kp1 is refused here, not
  // cut down.
  if (value < 0 || value > max) {
    *why = std::string(key) + " must be 0.." + std::to_string(max);
    return false;
  }
  if (param) {
    m.set_param(*param, static_cast<int>(value), now);
  } else if (key == "enabled") {
    if (value != 0) {
      m.enable(BoardModel::kAllMotors, now);
    } else {
      m.disable(BoardModel::kAllMotors, now);
    }
  } else if (key.starts_with("pos")) {
    m.set_position(key.back() - '1', static_cast<double>(value), now);
  } else {
    m.set_target(key.back() - '1', static_cast<int>(value), now);
  }
  return true;
}

void print_value(const SimBoard& board, std::string_view key, int value) {
  print_line("value " + std::to_string(board.com()) + " " + std::string(key) + " " +
             std::to_string(value));
}

void run_board_command(std::string_view cmd, SimBoard& board,
                       const std::vector<std::string_view>& args, TimePoint now) {
  if (cmd == "unplug" || cmd == "replug") {
    if (!args.empty()) return reply_error("usage: " + std::string(cmd) + " N");
    const bool want_plugged = cmd == "replug";
    // Asking for the state the board is already in is an error and leaves its schedule alone.
    if (board.plugged() == want_plugged) {
      return reply_error(board.name() + (want_plugged ? " is plugged in" : " is unplugged"));
    }
    // Cancelled before plug() is tried, so a replug that fails has dropped the schedule too.
    board.cancel_schedule();
    std::string why;
    if (!want_plugged) {
      board.unplug();
    } else if (!board.plug(now, &why)) {
      reply_error(board.name() + ": " + why);
    }
    return;
  }
  if (cmd == "stall") {
    const auto ms = args.size() == 1 ? parse_int(args[0]) : std::nullopt;
    if (!ms || *ms < 0 || *ms > kMaxStallMs) return reply_error("usage: stall N MS (0..600000)");
    board.stall(static_cast<int>(*ms), now);
    return print_value(board, "stall", static_cast<int>(*ms));
  }
  if (cmd == "get") {
    if (args.size() != 1) return reply_error("usage: get N KEY");
    const auto value = get_value(board, args[0], now);
    if (!value) return reply_error("unknown key '" + std::string(args[0]) + "'");
    return print_value(board, args[0], *value);
  }
  // set
  if (args.size() != 2) return reply_error("usage: set N KEY VALUE");
  const auto value = parse_int(args[1]);
  std::string why;
  if (!value) return reply_error("not a number: '" + std::string(args[1]) + "'");
  if (!set_value(board, args[0], *value, now, &why)) return reply_error(why);
  // What the board made of it: a clipped target, an enable refused by a motor out of limits.
  print_value(board, args[0], get_value(board, args[0], now).value_or(static_cast<int>(*value)));
}

}  // namespace

void run_command(std::string_view line, const ControlContext& context, TimePoint now) {
  const std::vector<std::string_view> words = split_words(line);
  if (words.empty()) return;
  const std::string_view cmd = words[0];
  if (cmd == "quit" && words.size() == 1) {
    *context.quit = true;
    return;
  }
  // Verbs are checked before the board number, so "quit now" ends here as unknown.
  // run_board_command treats whatever its own tests let through as "set", so a new verb needs a
  // branch there as well as a place in this list.
  if (cmd != "unplug" && cmd != "replug" && cmd != "stall" && cmd != "get" && cmd != "set") {
    return reply_error("unknown command: " + std::string(trim(line)));
  }
  const auto com = words.size() > 1 ? parse_int(words[1]) : std::nullopt;
  if (!com) return reply_error("usage: " + std::string(cmd) + " N ... (N: COM number)");
  // The range is tested before narrowing: 4294967299 cut to 32 bits would otherwise address COM3.
  SimBoard* board =
      *com > 0 && *com < 100000 ? context.find_board(static_cast<int>(*com)) : nullptr;
  if (board == nullptr) return reply_error("no board COM" + std::string(words[1]));
  run_board_command(cmd, *board, {words.begin() + 2, words.end()}, now);
}

}  // namespace velmarin::boardsim
