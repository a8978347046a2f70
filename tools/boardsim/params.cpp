/*
 * Holds the parameter names and two sets of starting values, and moves parameters between memory
 * and a key=value text file. The three arrays are indexed by Key, so their order and that of the
 * enum must agree. parse_assignment checks a single assignment for both the file and the --param
 * option. Loading and saving are all-or-nothing: a failed load leaves the caller's values alone,
 * and a failed save leaves the old file in place.
 */
#include "params.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "text.h"
#include "unique_fd.h"

namespace velmarin::boardsim {
namespace {

// The position in this list is the numeric value of the Key, and the names are also what the file
// stores. Renaming one makes existing files fail to load.
constexpr std::array<std::string_view, kParamCount> kNames = {
    "kp1",     "ki1",     "kd1",     "ks1",   "kp2",      "ki2",      "kd2",      "ks2",
    "pwmmin1", "pwmmax1", "pwmrev1", "lim1",  "clip1",    "dead1",    "pwmmin2",  "pwmmax2",
    "pwmrev2", "lim2",    "clip2",   "dead2", "fpwm_khz", "fpid_div", "fpwm3_khz"};

// Motor 1 and motor 2 differ in every value so a mixed-up channel shows; gains above 255 make
// both bytes of a word matter.
constexpr std::array<int, kParamCount> kDefaults = {
    400, 40,  1200, 1,  420, 30, 1100, 2,  // kp ki kd ks, motor 1 then motor 2
    50,  200, 180,  40, 80,  2,            // pwmmin1 pwmmax1 pwmrev1 lim1 clip1 dead1
    45,  210, 190,  35, 90,  3,            // the same for motor 2
    16,  4,   20};                         // fpwm_khz fpid_div fpwm3_khz

// A freshly flashed board: its PWM rev lies above its PWM max, which the tool's own rules refuse.
constexpr std::array<int, kParamCount> kFactory = {
    100, 40,  40,  1,  420, 40, 40, 1,  // kp ki kd ks, motor 1 then motor 2
    50,  100, 200, 23, 100, 0,          // pwmmin1 pwmmax1 pwmrev1 lim1 clip1 dead1
    50,  100, 200, 23, 100, 0,          // the same for motor 2
    25,  1,   31};                      // fpwm_khz fpid_div fpwm3_khz

// write() may take only part of the text, so the loop goes on from where it stopped. A result of 0
// counts as failure, which keeps the loop from spinning.
bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string_view key_name(Key key) {
  return kNames[static_cast<std::size_t>(key)];
}

std::optional<Key> key_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<Key>(i);
  }
  return std::nullopt;
}

int key_max(Key key) {
  // The first eight keys, kp1 to ks2, are two-byte words; the rest are single bytes. A key
  // inserted into the enum before ks2 would get the wide range too.
  return static_cast<int>(key) <= static_cast<int>(Key::ks2) ? 65535 : 255;
}

Params Params::defaults() {
  Params params;
  params.values_ = kDefaults;
  return params;
}

Params Params::factory() {
  Params params;
  params.values_ = kFactory;
  return params;
}

bool parse_assignment(std::string_view text, Key* key, int* value, std::string* error) {
  const auto eq = text.find('=');
  if (eq == std::string_view::npos) {
    *error = "expected key=value, got '" + std::string(text) + "'";
    return false;
  }
  const std::string_view name = trim(text.substr(0, eq));
  const auto found = key_from_name(name);
  if (!found) {
    *error = "unknown parameter '" + std::string(name) + "'";
    return false;
  }
  const auto number = parse_int(trim(text.substr(eq + 1)));
  // "lim1=300" stops here, as lim1 ends at 255. Key and value are written together after this
  // check, so a refused text changes neither.
  if (!number || *number < 0 || *number > key_max(*found)) {
    *error = "bad value for " + std::string(name) + " (0.." + std::to_string(key_max(*found)) +
             "): '" + std::string(trim(text.substr(eq + 1))) + "'";
    return false;
  }
  *key = *found;
  *value = static_cast<int>(*number);
  return true;
}

LoadResult load_params(const std::string& path, Params* params, std::string* error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return LoadResult::kMissing;
    *error = errno_message("cannot read " + path);
    return LoadResult::kFailed;
  }
  // Opening a FIFO for reading would wait for a writer, and a directory can be opened but not
  // read.
  if (!S_ISREG(st.st_mode)) {
    *error = path + " is not a regular file";
    return LoadResult::kFailed;
  }
  std::ifstream in(path);
  if (!in) {
    *error = errno_message("cannot read " + path);
    return LoadResult::kFailed;
  }
  // Starts from the caller's values, so a key absent from the file keeps what it had; a key listed
  // twice takes the later value.
  Params loaded = *params;
  std::string line;
  // Blank and comment lines are counted too, so the number in a message matches what an editor
  // shows.
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string_view text = trim(line);
    if (text.empty() || text.front() == '#') continue;
    Key key{};
    int value = 0;
    std::string why;
    if (!parse_assignment(text, &key, &value, &why)) {
      *error = path + ":" + std::to_string(number) + ": " + why;
      return LoadResult::kFailed;
    }
    loaded.set(key, value);
  }
  // getline() stops in the same way at the end of the file and on a read error; this tells them
  // apart, so half a file is not taken for a whole one.
  if (in.bad()) {
    *error = "cannot read " + path;
    return LoadResult::kFailed;
  }
  *params = loaded;
  return LoadResult::kLoaded;
}

bool save_params(const std::string& path, const Params& params, std::string* error) {
  std::string text = "# velmarin-boardsim EEPROM image: key=value, one per line\n";
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    text += std::string(kNames[i]) + "=" + std::to_string(params.get(static_cast<Key>(i))) + "\n";
  }
  // The temporary file sits beside the target because rename() replaces a file in one step only
  // within a filesystem. The process id keeps two simulators from writing to the same one.
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd.valid()) {
    *error = errno_message("cannot create " + temp);
    return false;
  }
  // fsync() comes before the rename, so the name does not move to data that has yet to reach the
  // disk. The message is built before the cleanup calls can change errno.
  if (!write_all(fd.get(), text) || ::fsync(fd.get()) != 0) {
    *error = errno_message("cannot write " + temp);
    fd.reset();
    ::unlink(temp.c_str());
    return false;
  }
  fd.reset();
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    *error = errno_message("cannot replace " + path);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace velmarin::boardsim
