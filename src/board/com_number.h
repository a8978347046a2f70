#pragma once

#include <QString>

namespace velmarin {

// Result of reading the COM-number entry: the port name ("COM7") or the string-table key of the
// error to show (com_enter_number, com_out_of_range).
struct ParsedCom {
  QString port;
  QString error_key;
  bool ok() const { return error_key.isEmpty(); }
};

// Trims blanks; the rest must be decimal digits forming a number in 1..256. "007" gives COM7.
ParsedCom parse_com_number(const QString& text);

}  // namespace velmarin
