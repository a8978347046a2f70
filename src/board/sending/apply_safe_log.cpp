/*
 * Appends time-stamped rows to a log file named after the board's number, without letting a failed
 * write reach the caller.
 */
#include "board/sending/apply_safe_log.h"

#include <QDateTime>

#include "board/board_log.h"
#include "common/append_file.h"
#include "common/best_effort.h"
#include "common/board_number.h"
#include "common/log_dir.h"

namespace velmarin {

ApplySafeLog::ApplySafeLog(const QString& board_name)
    : file_name_(QStringLiteral("apply_safe_Board_%1.log").arg(board_number(board_name))) {}

QString ApplySafeLog::path() const {
  return log_path(file_name_);
}

// The log never disturbs the board: a row that cannot be written is left out.
void ApplySafeLog::write(const QString& message) const noexcept {
  // Shared by all ApplySafeLog objects, not one for each board.
  static FirstFailureOnly once;
  // An exception leaving a noexcept function ends the program, so the time stamp, path and append
  // all run inside this call.
  best_effort(lcBoard(), "writing an apply-safe log row", once, [&] {
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    append_to_file(path(),
                   (stamp + QStringLiteral(" [APPLY_SAFE] ") + message).toUtf8() + kLineEnd);
  });
}

}  // namespace velmarin
