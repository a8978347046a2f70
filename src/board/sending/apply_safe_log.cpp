#include "board/sending/apply_safe_log.h"

#include <QDateTime>

#include "common/append_file.h"
#include "common/board_number.h"
#include "common/log_dir.h"

namespace velmarin {

ApplySafeLog::ApplySafeLog(const QString& board_name)
    : file_name_(QStringLiteral("apply_safe_Board_%1.log").arg(board_number(board_name))) {}

QString ApplySafeLog::path() const {
  return log_path(file_name_);
}

void ApplySafeLog::write(const QString& message) const noexcept {
  try {
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    append_to_file(path(),
                   (stamp + QStringLiteral(" [APPLY_SAFE] ") + message).toUtf8() + kLineEnd);
  } catch (...) {
    // the log never disturbs the board
  }
}

}  // namespace velmarin
