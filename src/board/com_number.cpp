/*
 * Turns typed text into a COM port name or an error key, checking for digits before range so each
 * kind of failure gets its own key.
 */
#include "board/com_number.h"

namespace velmarin {

ParsedCom parse_com_number(const QString& text) {
  const QString digits = text.trimmed();
  const bool all_digits =
      !digits.isEmpty() &&
      std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
  if (!all_digits) return {{}, QStringLiteral("com_enter_number")};
  // Stops before the last digit, so "000" leaves "0" and is reported as out of range.
  qsizetype first = 0;
  while (first < digits.size() - 1 && digits[first] == u'0') ++first;
  const QString significant = digits.mid(first);
  const int number = significant.size() <= 3 ? significant.toInt() : 0;  // longer is out of range
  if (number < 1 || number > 256) return {{}, QStringLiteral("com_out_of_range")};
  return {QStringLiteral("COM%1").arg(number), {}};
}

}  // namespace velmarin
