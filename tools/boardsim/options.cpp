/*
 * Turns the command line into an Options value and fills in the folders it leaves open.
 * parse_options walks the words from left to right: board options go through the kBoardOptions
 * table, global ones through set_global, and --com through add_board. Position matters for board
 * options, because they change the shared template until the first --com and the newest board
 * after it. Rules that span several options wait for check_boards at the end. resolve_folders is a
 * separate step that needs the parsed result and reads the environment.
 */
#include "options.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "text.h"

namespace velmarin::boardsim {
namespace {

// The error messages and the usage text spell these limits out as plain digits, so a changed limit
// has to be changed there too.
constexpr int kMaxCom = 9999;
constexpr double kMaxNoise = 1e6;        // bytes per second; far beyond 500000 baud anyway
constexpr double kMaxSeconds = 86400.0;  // timer options
constexpr long long kMaxDelayMs = 60000;
constexpr long long kMaxReadRate = 1000000;
constexpr double kMaxVelocity = 100000.0;  // counts per second at full drive
constexpr double kMaxMotorTauMs = 10000.0;

using BoardSetter = bool (*)(BoardOptions&, std::string_view value, std::string* error);

// takes_value tells the parser whether to consume a value; the setter of a plain flag is called
// with an empty one. The setters are function pointers, so the lambdas in the table cannot capture
// anything and reach the board through their first argument.
struct BoardOption {
  std::string_view name;
  bool takes_value;
  BoardSetter set;
};

// Returns false so a setter can store its message and give up in one statement.
bool fail(std::string* error, std::string text) {
  *error = std::move(text);
  return false;
}

// Writes *out only when the value is good, so a refused option leaves the field as it was. `name`
// is there for the message alone.
bool set_ms(int* out, std::string_view name, std::string_view value, std::string* error) {
  const auto ms = parse_int(value);
  if (!ms || *ms < 0 || *ms > kMaxDelayMs) {
    return fail(error, std::string(name) + " needs milliseconds (0..60000), got '" +
                           std::string(value) + "'");
  }
  *out = static_cast<int>(*ms);
  return true;
}

// Flags can be switched on but not off: one given before the first --com holds for every board.
bool set_flag(bool* out) {
  *out = true;
  return true;
}

// The target is optional so that 0 seconds, a valid time, stays different from an option that was
// not given.
bool set_seconds(std::optional<double>* out, std::string_view name, std::string_view value,
                 std::string* error) {
  const auto seconds = parse_double(value);
  if (!seconds || *seconds < 0 || *seconds > kMaxSeconds) {
    return fail(error,
                std::string(name) + " needs seconds (0..86400), got '" + std::string(value) + "'");
  }
  *out = *seconds;
  return true;
}

// "X=v1,v2", X a single byte (usually a letter).
bool set_answer(BoardOptions& b, std::string_view value, std::string* error) {
  const auto comma = value.find(',');
  // For "Z=12,200" the comma is at index 4, so v1 is parsed from the 2 characters at index 2,
  // "12", and v2 from what follows the comma, "200". The size test comes before value[1] is read,
  // and a missing comma skips the parsing altogether.
  const auto v1 = comma == std::string_view::npos || value.size() < 3 || value[1] != '='
                      ? std::nullopt
                      : parse_int(value.substr(2, comma - 2));
  const auto v2 = v1 ? parse_int(value.substr(comma + 1)) : std::nullopt;
  if (!v1 || !v2 || *v1 < 0 || *v1 > 255 || *v2 < 0 || *v2 > 255) {
    return fail(error,
                "--answer needs X=v1,v2 with bytes 0..255, got '" + std::string(value) + "'");
  }
  // Appended without looking for an earlier entry with the same id, so repeated options pile up in
  // order.
  b.answers.push_back(FixedAnswer{static_cast<std::uint8_t>(value[0]),
                                  static_cast<std::uint8_t>(*v1), static_cast<std::uint8_t>(*v2)});
  return true;
}

const BoardOption kBoardOptions[] = {
    {"--param", true,
     [](BoardOptions& b, std::string_view v, std::string* e) {
       ParamOverride p{};
       // The new text is built from *e before fail() overwrites *e, so the inner message survives
       // behind the prefix.
       if (!parse_assignment(v, &p.key, &p.value, e)) return fail(e, "--param: " + *e);
       b.params.push_back(p);
       return true;
     }},
    {"--answer", true, set_answer},
    {"--never-answer", true,
     [](BoardOptions& b, std::string_view v, std::string* e) {
       if (v.empty()) return fail(e, "--never-answer needs ids, e.g. ZY");
       // Replaces the earlier list instead of adding to it: "--never-answer Z --never-answer Y"
       // leaves just Y.
       b.never_answer = std::string(v);
       return true;
     }},
    {"--silent", false,
     [](BoardOptions& b, std::string_view, std::string*) { return set_flag(&b.silent); }},
    {"--start-disabled", false,
     [](BoardOptions& b, std::string_view, std::string*) { return set_flag(&b.start_disabled); }},
    {"--factory", false,
     [](BoardOptions& b, std::string_view, std::string*) { return set_flag(&b.factory); }},
    {"--lenient-frames", false,
     [](BoardOptions& b, std::string_view, std::string*) { return set_flag(&b.lenient_frames); }},
    {"--reset-on-open", true,
     [](BoardOptions& b, std::string_view v, std::string* e) {
       // set_ms writes to a plain int while the field is optional, hence the detour. A value of 0
       // still fills the field, so it differs from leaving the option out.
       int ms = 0;
       if (!set_ms(&ms, "--reset-on-open", v, e)) return false;
       b.reset_on_open_ms = ms;
       return true;
     }},
    {"--stall-read", true,
     [](BoardOptions& b, std::string_view v, std::string* e) {
       return set_ms(&b.stall_read_ms, "--stall-read", v, e);
     }},
    {"--read-bps", true,
     [](BoardOptions& b, std::string_view v, std::string* e) {
       const auto rate = parse_int(v);
       // Zero is refused here; having no limit is expressed by leaving the option out, which keeps
       // read_bps empty.
       if (!rate || *rate < 1 || *rate > kMaxReadRate) {
         return fail(
             e, "--read-bps needs bytes per second (1..1000000), got '" + std::string(v) + "'");
       }
       b.read_bps = static_cast<int>(*rate);
       return true;
     }},
    {"--drop-first-answer", true,
     [](BoardOptions& b, std::string_view v, std::string* e) {
       if (v.empty()) return fail(e, "--drop-first-answer needs ids, e.g. DZ, or ALL");
       // The exact word ALL sets the flag and clears the list; anything else does the reverse, so
       // the last use wins completely. A list of the ids A and L has to be written in another way,
       // such as "AL".
       b.drop_first_answer_all = v == "ALL";
       b.drop_first_answer = b.drop_first_answer_all ? std::string() : std::string(v);
       return true;
     }},
    {"--noise", true,
     [](BoardOptions& b, std::string_view v, std::string* e) {
       const auto rate = parse_double(v);
       if (!rate || *rate < 0 || *rate > kMaxNoise) {
         return fail(e,
                     "--noise needs bytes per second (0..1000000), got '" + std::string(v) + "'");
       }
       b.noise_bytes_per_s = *rate;
       return true;
     }},
    {"--delay-ms", true,
     [](BoardOptions& b, std::string_view v, std::string* e) {
       return set_ms(&b.delay_ms, "--delay-ms", v, e);
     }},
    {"--simple-motor", false,
     [](BoardOptions& b, std::string_view, std::string*) { return set_flag(&b.motor.simple); }},
    {"--vmax", true,
     [](BoardOptions& b, std::string_view v, std::string* e) {
       const auto speed = parse_double(v);
       if (!speed || *speed < 1 || *speed > kMaxVelocity) {
         return fail(e, "--vmax needs counts per second (1..100000), got '" + std::string(v) + "'");
       }
       b.motor.v_max = *speed;
       return true;
     }},
    {"--motor-tau-ms", true,
     [](BoardOptions& b, std::string_view v, std::string* e) {
       const auto ms = parse_double(v);
       if (!ms || *ms < 0 || *ms > kMaxMotorTauMs) {
         return fail(e,
                     "--motor-tau-ms needs milliseconds (0..10000), got '" + std::string(v) + "'");
       }
       // Stored in seconds: 20 on the command line becomes 0.02.
       b.motor.tau_s = *ms / 1000.0;
       return true;
     }},
    {"--unplug-after", true,
     [](BoardOptions& b, std::string_view v, std::string* e) {
       return set_seconds(&b.unplug_after_s, "--unplug-after", v, e);
     }},
    {"--replug-after", true,
     [](BoardOptions& b, std::string_view v, std::string* e) {
       return set_seconds(&b.replug_after_s, "--replug-after", v, e);
     }},
};

// Global options: their place on the command line does not matter; the last one wins.
bool set_global(Options& o, std::string_view name, std::string_view value, std::string* error) {
  // An empty folder must not get through, because resolve_folders takes an empty string to mean
  // "not given".
  if (value.empty()) return fail(error, std::string(name) + " needs a value");
  if (name == "--port-dir") {
    o.port_dir = value;
  } else if (name == "--log-dir") {
    o.log_dir = value;
  } else if (name == "--eeprom-dir") {
    o.eeprom_dir = value;
  } else {
    // The caller has already checked the name with is_global, so what is left here is --seed. A
    // new global option needs its own branch above as well as its name in is_global, or its value
    // would be read as a seed.
    const auto seed = parse_int(value);
    if (!seed || *seed < 0)
      return fail(error, "--seed needs a number, got '" + std::string(value) + "'");
    o.seed = static_cast<std::uint64_t>(*seed);
  }
  return true;
}

bool is_global(std::string_view name) {
  return name == "--port-dir" || name == "--log-dir" || name == "--eeprom-dir" || name == "--seed";
}

bool add_board(Options& o, const BoardOptions& shared, std::string_view value, std::string* error) {
  const auto com = parse_int(value);
  if (!com || *com < 1 || *com > kMaxCom) {
    return fail(error, "--com needs a port number 1..9999, got '" + std::string(value) + "'");
  }
  // Two boards with one number would claim the same COMn link, and get, set and the other commands
  // could not tell them apart.
  const bool taken = std::any_of(o.boards.begin(), o.boards.end(),
                                 [&](const BoardOptions& b) { return b.com == *com; });
  if (taken) return fail(error, "COM" + std::to_string(*com) + " given twice");
  // The template is copied as it stands now, and its com is still 0, so the number is filled in
  // afterwards.
  o.boards.push_back(shared);
  o.boards.back().com = static_cast<int>(*com);
  return true;
}

bool check_boards(const Options& o, std::string* error) {
  if (o.boards.empty()) return fail(error, "no board: give at least one --com N");
  for (const BoardOptions& b : o.boards) {
    // Checked after the whole line is read, since the two options may come in either order. A
    // --replug-after in the shared part is judged per board, so each board that inherits it needs
    // an --unplug-after, its own or a shared one.
    if (b.replug_after_s && !b.unplug_after_s) {
      return fail(error, "COM" + std::to_string(b.com) + ": --replug-after needs --unplug-after");
    }
  }
  return true;
}

}  // namespace

ParseStatus parse_options(int argc, const char* const* argv, Options* out, std::string* error) {
  const auto failed = [error](std::string text) {
    *error = std::move(text);
    return ParseStatus::kError;
  };
  // Everything is collected in a local, so *out is untouched when the result is an error or a
  // request for help.
  Options o;
  // In "--vmax 900 --com 3 --com 4 --vmax 2000" the 900 lands here and is copied to both boards;
  // the 2000 then changes COM4 alone.
  BoardOptions shared;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Takes effect as soon as it is reached: a bad option before it is still an error, one after
    // it is never looked at.
    if (arg == "--help" || arg == "-h") return ParseStatus::kHelp;
    std::string_view name = arg;
    std::optional<std::string_view> value;
    // The split is at the first '=', so "--param=kp1=400" gives the name "--param" and the value
    // "kp1=400". A word without the leading dashes is not split and fails as unknown.
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    const auto board_opt = std::find_if(std::begin(kBoardOptions), std::end(kBoardOptions),
                                        [&](const BoardOption& opt) { return opt.name == name; });
    const bool is_board_opt = board_opt != std::end(kBoardOptions);
    if (!is_board_opt && !is_global(name) && name != "--com") {
      return failed("unknown option '" + std::string(arg) + "'");
    }
    // --com and the global options take a value without exception; for board options the table
    // decides.
    const bool wants_value = !is_board_opt || board_opt->takes_value;
    if (wants_value && !value) {
      if (i + 1 >= argc) return failed(std::string(name) + " needs a value");
      // The next word is taken whatever it looks like, even if it starts with dashes, and the loop
      // then steps over it.
      value = argv[++i];
    } else if (!wants_value && value) {
      return failed(std::string(name) + " takes no value");
    }
    bool ok = true;
    if (name == "--com") {
      ok = add_board(o, shared, *value, error);
    } else if (is_board_opt) {
      // Once a board exists the template no longer changes, so later options cannot reach earlier
      // boards.
      ok = board_opt->set(o.boards.empty() ? shared : o.boards.back(), value.value_or(""), error);
    } else {
      ok = set_global(o, name, *value, error);
    }
    if (!ok) return ParseStatus::kError;
  }
  if (!check_boards(o, error)) return ParseStatus::kError;
  *out = std::move(o);
  return ParseStatus::kRun;
}

bool resolve_folders(Options* o, std::string* error) {
  if (o->port_dir.empty()) {
    const char* env = std::getenv("VELMARIN_PORT_DIR");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // An empty variable counts as unset. XDG_CONFIG_HOME must also be an absolute path, otherwise
    // it is passed over and HOME is tried, giving for example /home/u/.config/velmarin/ports.
    if (env != nullptr && *env != '\0') {
      o->port_dir = env;
    } else if (xdg != nullptr && *xdg == '/') {
      o->port_dir = std::string(xdg) + "/velmarin/ports";
    } else if (home != nullptr && *home != '\0') {
      o->port_dir = std::string(home) + "/.config/velmarin/ports";
    } else {
      return fail(error, "no port folder: give --port-dir or set VELMARIN_PORT_DIR or HOME");
    }
  }
  // The order of these two lines matters, because the EEPROM folder follows the final log folder.
  // With only --log-dir /tmp/l given, the images go to /tmp/l as well, not to the port folder.
  if (o->log_dir.empty()) o->log_dir = o->port_dir;
  if (o->eeprom_dir.empty()) o->eeprom_dir = o->log_dir;
  return true;
}

// One fixed text: option names, ranges and defaults in it are not taken from the table or the
// constants, so a new or changed option has to be edited here by hand.
std::string usage_text() {
  return R"(Usage: velmarin-boardsim [shared options] --com N [board options] [--com M ...]

Plays SMC3 motor-controller boards on pseudo-terminals, each published as a
symlink COMn in the port folder.

Folders and randomness (anywhere on the line):
  --port-dir DIR      where the COMn links go (default $VELMARIN_PORT_DIR, else
                      $XDG_CONFIG_HOME/velmarin/ports or ~/.config/velmarin/ports)
  --log-dir DIR       receive logs boardsim_COMn_rx.csv (default: the port folder)
  --eeprom-dir DIR    EEPROM images COMn.eeprom (default: the log folder)
  --seed N            seed for --noise (default: random)

Boards (before the first --com: every board; after a --com: that board only):
  --com N             add board COMn (N = 1..9999)
  --param KEY=VALUE   starting parameter, over the EEPROM file (repeatable)
  --answer X=V1,V2    answer read requests for id X with these bytes (repeatable)
  --never-answer IDS  never answer read requests for these ids, e.g. ZY
  --silent            answer nothing (still logs what arrives)
  --noise B           write random bytes at B bytes per second on average
  --delay-ms N        send each answer N ms after its request
  --unplug-after S    unplug the board S seconds after start
  --replug-after S    plug it back S seconds after that unplug
  --start-disabled    motor outputs start disabled (until "ena")
  --factory           start from a freshly flashed board's values (EEPROM file ignored)
  --lenient-frames    recover from broken frames like the tool's own decoder
  --reset-on-open MS  reset whenever a tool opens the port: silent for MS ms, and
                      the working values come back from the EEPROM image
  --read-bps N        read at most N bytes per second (the tool's writes back up)
  --stall-read MS     stop reading for MS ms after each open of the port
  --drop-first-answer IDS  leave the first request for each of these ids after
                      each open unanswered (ALL: every id)
  --vmax N            motor speed at full drive, counts per second (default 1500)
  --motor-tau-ms N    time constant of the motor's speed, ms (default 20)
  --simple-motor      motors follow their targets through a plain 0.15 s lag
                      instead of the board's PID loop

Commands on stdin, one per line:
  unplug N | replug N | stall N MS | get N KEY | set N KEY VALUE | quit
  KEY: a parameter, or target1 target2 pos1 pos2 enabled; get also knows pwm1 pwm2
  and flags (the disable flags byte).

Prints "COMn DEVICE LINK" per board (again on every replug), "COMn unplugged" on
every unplug, then "ready". Stops on quit, SIGINT or SIGTERM and removes its links.
See tools/boardsim/README.md.
)";
}

}  // namespace velmarin::boardsim
