#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace velmarin::boardsim {

// The board's stored parameters, in the order of its EEPROM image. Gains are 16-bit words, the
// rest single bytes. fpwm_khz drives motors 1 and 2, fpwm3_khz the third motor's timer.
// clang-format off
enum class Key {
  kp1, ki1, kd1, ks1, kp2, ki2, kd2, ks2,
  pwmmin1, pwmmax1, pwmrev1, lim1, clip1, dead1,
  pwmmin2, pwmmax2, pwmrev2, lim2, clip2, dead2,
  fpwm_khz, fpid_div, fpwm3_khz,
};
// clang-format on
inline constexpr int kParamCount = 23;

std::string_view key_name(Key key);
std::optional<Key> key_from_name(std::string_view name);
int key_max(Key key);  // 65535 for the gains, 255 for the rest

class Params {
 public:
  // The simulator's own starting set, used for every key its EEPROM file does not set: values
  // that pass the tool's checks and differ between the motors (see README.md).
  static Params defaults();
  // What a freshly flashed board holds (EEPROM erased), flaws included.
  static Params factory();

  int get(Key key) const { return values_[static_cast<std::size_t>(key)]; }
  // `value` must lie in 0..key_max(key); the board keeps whatever it is told.
  void set(Key key, int value) { values_[static_cast<std::size_t>(key)] = value; }

  friend bool operator==(const Params&, const Params&) = default;

 private:
  std::array<int, kParamCount> values_{};
};

// "key=value" with a known key and a value in range; blanks around either side are allowed.
bool parse_assignment(std::string_view text, Key* key, int* value, std::string* error);

enum class LoadResult { kLoaded, kMissing, kFailed };
// Reads an EEPROM file over `params`: keys the file lacks keep their value. `kFailed` (with a
// message naming the file and line) on unreadable files, unknown keys or bad values.
LoadResult load_params(const std::string& path, Params* params, std::string* error);
// Writes all keys through a temporary file and a rename, so a reader never sees half a file.
bool save_params(const std::string& path, const Params& params, std::string* error);

}  // namespace velmarin::boardsim
