/*
 * Strict number parsing, blank handling and system error messages for the simulator. The parsers
 * skip no blanks, so " 5" gives nothing. trim() and split_words() return views into the caller's
 * text, which must outlive them.
 */
#include "text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

namespace velmarin::boardsim {

std::optional<long long> parse_int(std::string_view text) {
  int base = 10;
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  // A bare "0x" stays decimal and then fails at the "x"; "-0x1F" gives -31.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // from_chars would accept a second sign; only digits may follow what was stripped above.
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The error code catches overflow, the end pointer trailing characters as in "12a".
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return negative ? -value : value;
}

std::optional<double> parse_double(std::string_view text) {
  if (text.empty() || text.front() == '+') return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts "inf" and "nan", hence the finiteness test.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r\n";
  const auto first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlank);
  return text.substr(first, last - first + 1);
}

std::vector<std::string_view> split_words(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r";
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  while (true) {
    const auto start = text.find_first_not_of(kBlank, pos);
    if (start == std::string_view::npos) break;
    const auto end = text.find_first_of(kBlank, start);
    // A count of npos takes the rest of the text, so the last word needs no blank after it.
    words.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    pos = end;
  }
  return words;
}

std::string errno_message(std::string_view what) {
  // Saved first, since building the string may allocate and change errno.
  const int saved = errno;
  std::string message(what);
  message += ": ";
  message += std::strerror(saved);
  return message;
}

}  // namespace velmarin::boardsim
