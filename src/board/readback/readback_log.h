#pragma once

#include <QFile>
#include <QString>

namespace velmarin {

// One read-back's text log, logs/readback_<board>_<yyyyMMdd_HHmmss>.log. Line by line, UTF-8, the
// platform's line ends. Every failure leaves the log closed and is otherwise ignored: the
// read-back runs without it. Not thread-safe: the read-back guards it with its lock.
class ReadbackLog {
 public:
  static const QString kAbortMarker;

  // Board name with every character but letters, digits, '-' and '_' replaced by '_'; "board"
  // when empty.
  static QString safe_board_name(const QString& board_name);

  bool open(const QString& board_name);
  bool is_open() const { return file_.isOpen(); }
  const QString& path() const { return path_; }
  void line(const QString& text);
  void flush();
  void close();
  // Drops every abort-marker line from the file (closing and reopening it for appending).
  void remove_abort_marker();

 private:
  QFile file_;
  QString path_;
};

// The Unix time in seconds with three decimals, as the read-back log stamps its lines.
QString readback_timestamp();

}  // namespace velmarin
