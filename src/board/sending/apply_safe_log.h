#pragma once

#include <QString>

namespace velmarin {

// The board's decision log, apply_safe_Board_<n>.log in the log directory: one line per message,
// "2024-05-01 14:03:07 [APPLY_SAFE] <message>", each line in the file when `write` returns (the
// file is kept open, see AppendFile). Failures are ignored.
class ApplySafeLog {
 public:
  explicit ApplySafeLog(const QString& board_name);
  void write(const QString& message) const noexcept;
  QString path() const;

 private:
  QString file_name_;
};

}  // namespace velmarin
