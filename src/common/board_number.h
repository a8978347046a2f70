#pragma once

#include <QString>

namespace velmarin {

// The board's number as used in log file names: the first run of decimal digits in the board
// name, read as a number (so "Board 07" gives 7); 1 when the name has no digit.
QString board_number(const QString& board_name);

}  // namespace velmarin
