/*
 * Reads an optionally signed decimal number in one pass, clamping huge magnitudes.
 */
#include "common/int_text.h"

#include <limits>

namespace velmarin {

std::optional<long long> parse_int_text(const QString& text) {
  const QString s = text.trimmed();
  qsizetype i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
    negative = s[i] == u'-';
    ++i;
  }
  if (i >= s.size()) return std::nullopt;
  // Up to this bound, value * 10 + 9 still fits a long long, so the next digit cannot overflow.
  constexpr long long kLimit = std::numeric_limits<long long>::max() / 10 - 10;
  long long value = 0;
  bool saturated = false;
  for (; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    // Scanning goes on after saturation so that a later non-digit still rejects the text.
    if (saturated) continue;
    value = value * 10 + (c - u'0');
    if (value > kLimit) saturated = true;
  }
  if (saturated) value = std::numeric_limits<long long>::max();
  return negative ? -value : value;
}

}  // namespace velmarin
