#pragma once

#include <QFile>
#include <QStringList>

#include "board/board_controller.h"
#include "common/log_dir.h"

namespace velmarin::test {

// The non-empty lines of a text log, which end with the platform's line end (a line that does
// not keeps its stray characters and fails the comparison); none when it cannot be read.
inline QStringList file_lines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(QLatin1String(kLineEnd), Qt::SkipEmptyParts);
}

// Messages of a board's apply-safe log, without their time stamps.
inline QStringList apply_log_messages(const BoardController& board) {
  QStringList out;
  for (const QString& line : file_lines(board.apply_safe_log().path())) {
    const qsizetype at = line.indexOf(QStringLiteral("[APPLY_SAFE] "));
    out << (at < 0 ? line : line.mid(at + 13));
  }
  return out;
}

}  // namespace velmarin::test
