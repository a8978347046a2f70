#pragma once

#include <QString>

namespace velmarin {

// Result of reading the COM-number entry: the port name ("COM7") or the error text to show.
struct ParsedCom {
  QString port;
  QString error;
  bool ok() const { return error.isEmpty(); }
};

// Trims blanks; the rest must be decimal digits forming a number in 1..256. "007" gives COM7.
ParsedCom parse_com_number(const QString& text);

}  // namespace velmarin
