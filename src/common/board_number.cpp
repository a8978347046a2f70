#include "common/board_number.h"

namespace velmarin {

QString board_number(const QString& board_name) {
  qsizetype start = -1;
  for (qsizetype i = 0; i < board_name.size(); ++i) {
    if (board_name[i] >= u'0' && board_name[i] <= u'9') {
      start = i;
      break;
    }
  }
  if (start < 0) return QStringLiteral("1");
  qsizetype end = start;
  while (end < board_name.size() && board_name[end] >= u'0' && board_name[end] <= u'9') ++end;
  // Read as a number without a width limit: strip leading zeros, keep one digit at least.
  qsizetype first = start;
  while (first + 1 < end && board_name[first] == u'0') ++first;
  return board_name.mid(first, end - first);
}

}  // namespace velmarin
