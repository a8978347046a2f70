/*
 * Parses parameter text in a single pass: the sign first, then digits and underscores, with the
 * sign applied at the end.
 */
#include "board/int_text.h"

#include <limits>

namespace velmarin {
namespace {

int decimal_digit(QChar c) {
  return c.category() == QChar::Number_DecimalDigit ? c.digitValue() : -1;
}

}  // namespace

std::optional<long long> parse_int_text(const QString& text) {
  const QString s = text.trimmed();
  qsizetype i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
    negative = s[i] == u'-';
    ++i;
  }
  if (i >= s.size()) return std::nullopt;
  // Low enough that one more step cannot overflow: the largest value still multiplied,
  // 922337203685477570, gives at most 9223372036854775709. Anything above this limit becomes the
  // long long maximum.
  constexpr long long kLimit = std::numeric_limits<long long>::max() / 10 - 10;
  long long value = 0;
  bool saturated = false;
  bool previous_was_digit = false;
  for (; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c == u'_') {
      // only between two digits
      if (!previous_was_digit || i + 1 >= s.size() || decimal_digit(s[i + 1]) < 0)
        return std::nullopt;
      previous_was_digit = false;
      continue;
    }
    const int digit = decimal_digit(c);
    if (digit < 0) return std::nullopt;
    previous_was_digit = true;
    // Later characters are still checked, so a long number with a stray letter is refused.
    if (saturated) continue;
    value = value * 10 + digit;
    if (value > kLimit) saturated = true;
  }
  if (saturated) value = std::numeric_limits<long long>::max();
  return negative ? -value : value;
}

}  // namespace velmarin
