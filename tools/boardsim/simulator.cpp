/*
 * Sets up the boards and then drives them all from one thread. run() installs the signal handling,
 * makes the folders and starts the boards; a failure in any of these ends it before "ready" is
 * printed. serve() then rebuilds its poll set on each pass and handles a stop signal first, then
 * readable boards, then commands, then the boards' timed work. Commands find their board through
 * find_board() and end the loop by setting quit_.
 */
#include "simulator.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "console.h"
#include "control.h"
#include "text.h"

namespace velmarin::boardsim {
namespace {

// mkdir -p
bool make_dir(const std::string& path, std::string* error) {
  // Creates each prefix that ends at a slash or at the end: "/a/b" makes "/a", then "/a/b".
  // Starting at 1 keeps a leading slash from giving an empty name.
  for (std::size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    const std::string part = path.substr(0, pos);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
      *error = errno_message("cannot create folder " + part);
      return false;
    }
  }
  // mkdir reports EEXIST for a plain file too, so the final path still has to prove it is a
  // folder.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = path + " is not a folder";
    return false;
  }
  return true;
}

}  // namespace

Simulator::Simulator(Options options) : options_(std::move(options)), commands_(STDIN_FILENO) {}

int Simulator::run() {
  std::string error;
  if (!signals_.install(&error) || !make_folders(&error) || !start_boards(&error)) {
    print_error(error);
    // Boards started before the failing one are destroyed here, so their links do not outlive the
    // run.
    boards_.clear();
    return 1;
  }
  print_line("ready");
  serve();
  boards_.clear();
  return 0;
}

bool Simulator::make_folders(std::string* error) const {
  return make_dir(options_.port_dir, error) && make_dir(options_.log_dir, error) &&
         make_dir(options_.eeprom_dir, error);
}

bool Simulator::start_boards(std::string* error) {
  // With seed 2, COM3 is seeded with 2 * 1000003 + 3 = 2000009.
  const std::uint64_t seed = options_.seed ? *options_.seed : std::random_device{}();
  const Folders folders{options_.port_dir, options_.log_dir, options_.eeprom_dir};
  for (const BoardOptions& board_options : options_.boards) {
    const std::string name = "COM" + std::to_string(board_options.com);
    const std::string eeprom = folders.eeprom_dir + "/" + name + ".eeprom";
    Params params;
    if (!load_start_params(board_options, eeprom, &params, error)) return false;
    const TimePoint now = Clock::now();
    // Each board its own stream, reproducible from the one seed.
    auto board = std::make_unique<SimBoard>(
        board_options, folders, params,
        seed * 1000003ULL + static_cast<std::uint64_t>(board_options.com), now);
    if (!board->start(now, error)) {
      *error = name + ": " + *error;
      return false;
    }
    boards_.push_back(std::move(board));
  }
  return true;
}

int Simulator::poll_timeout_ms(TimePoint now) const {
  std::optional<TimePoint> due;
  for (const auto& board : boards_) {
    const auto t = board->next_due(now);
    if (t && (!due || *t < *due)) due = t;
  }
  // A negative timeout lets poll() sleep until a descriptor is ready.
  if (!due) return -1;
  if (*due <= now) return 0;
  // Rounded up: waking before the event is due would only spin until it is.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*due - now).count();
  // The cap keeps the cast within int; a longer wait just wakes after a minute and is computed
  // again.
  return static_cast<int>(std::min<long long>(ms, 60000));
}

void Simulator::serve() {
  std::vector<pollfd> fds;
  std::vector<SimBoard*> owners;  // owners[i] watches fds[i + first_board]
  while (!quit_) {
    fds.clear();
    owners.clear();
    fds.push_back({signals_.fd(), POLLIN, 0});
    if (commands_.fd() >= 0) fds.push_back({commands_.fd(), POLLIN, 0});
    // 2 while stdin is watched, otherwise 1; the test before read_commands() relies on this to
    // tell stdin's slot from a board's.
    const std::size_t first_board = fds.size();
    const TimePoint before_poll = Clock::now();
    for (const auto& board : boards_) {
      // A board that is not reading must stay out of the set, or its waiting bytes would make
      // poll() return at once, over and over.
      if (board->fd() < 0 || !board->wants_input(before_poll)) continue;
      fds.push_back({board->fd(), POLLIN, 0});
      owners.push_back(board.get());
    }
    if (::poll(fds.data(), fds.size(), poll_timeout_ms(before_poll)) < 0 && errno != EINTR) {
      print_error(errno_message("poll"));
      return;
    }
    if (fds[0].revents != 0 && signals_.drain()) return;
    const TimePoint now = Clock::now();
    for (std::size_t i = 0; i < owners.size(); ++i) {
      const pollfd& p = fds[first_board + i];
      // The descriptor is compared again in case the board's link has changed since the set was
      // built. Any event counts, so hang-ups and errors reach the board too.
      if (p.revents != 0 && owners[i]->fd() == p.fd) owners[i]->on_readable(now);
    }
    if (first_board > 1 && fds[1].revents != 0) read_commands(now);
    // Runs for unplugged boards as well, with a fresh time because the handling above may have
    // taken a while.
    for (const auto& board : boards_) board->service(Clock::now());
  }
}

void Simulator::read_commands(TimePoint now) {
  bool overlong = false;
  const std::vector<std::string> lines = commands_.read_lines(&overlong);
  if (overlong) print_line("error line too long");
  const ControlContext context{[this](int com) { return find_board(com); }, &quit_};
  for (const std::string& line : lines) {
    // Lines that follow a quitting command in the same batch are dropped.
    if (quit_) break;
    run_command(line, context, now);
  }
}

SimBoard* Simulator::find_board(int com) {
  for (const auto& board : boards_) {
    if (board->com() == com) return board.get();
  }
  return nullptr;
}

}  // namespace velmarin::boardsim
