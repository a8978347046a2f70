#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QMutex>
#include <QString>
#include <chrono>
#include <memory>

#include "common/log_dir.h"
#include "common/log_health.h"

namespace velmarin {

// A log file kept open for appending. Logs write a row several times a second per board, and
// opening and closing the file for every row cost more than everything else the link does, so the
// file stays open while keeping what the open-per-row form promised:
// - a row is in the file when `append` returns: one write() per row, no user-space buffering;
// - a row is never split between writers (callers serialise appends to one file, see
// SharedLogFile);
// - `header` goes first whenever the file is empty (new, or emptied by someone);
// - a file deleted or renamed while open is noticed (the path is compared with the open file at
//   most once per `recheck`) and a new one is started at the path, so a log moved away by the user
//   is replaced as before;
// - a row is in the file whole or not at all: a write the disk cut short is cut back to where the
//   row began, and the file is closed so that the next row opens it again;
// - rows that could not be written are counted, and the next row that can be written is
//   preceded by "# dropped N rows (reason)", so a gap in the log is never silent;
// - while rows fail, the log's LogTrouble tells the main window.
// Not synchronised.
class AppendFile {
 public:
  using Clock = std::chrono::steady_clock;

  // `line_end` ends the "# dropped" line (the header and rows carry their own).
  explicit AppendFile(QString path, QByteArray header = {},
                      std::chrono::milliseconds recheck = std::chrono::seconds(1),
                      const char* line_end = kLineEnd);
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // False when the row could not be written completely.
  bool append(QByteArrayView row);
  bool is_open() const { return fd_ >= 0; }
  const QString& path() const { return path_; }
  // Rows lost since the last row written.
  qint64 dropped() const { return dropped_; }

 private:
  bool open_file();
  void close_file();
  // Whether the file at the path is still the one open (and not emptied behind our back).
  void recheck_path(Clock::time_point now);
  bool write_all(QByteArrayView bytes);
  // Counts the row as lost for `reason`; false.
  bool lost(const QString& reason);

  const QString path_;
  const QByteArray native_path_;
  const QByteArray header_;
  const Clock::duration recheck_;
  const char* const line_end_;
  int fd_ = -1;
  unsigned long long dev_ = 0;
  unsigned long long ino_ = 0;
  bool needs_header_ = false;
  Clock::time_point checked_{};
  qint64 dropped_ = 0;
  QString drop_reason_;
  QString last_error_;
  LogTrouble trouble_;
};

// An AppendFile with the lock every writer of that path in this process shares.
class SharedLogFile {
 public:
  SharedLogFile(const QString& path, const QByteArray& header) : file_(path, header) {}
  bool append(QByteArrayView row);

 private:
  QMutex mutex_;
  AppendFile file_;
};

// The process's one SharedLogFile for `path`, opened on first use. Files stay open while a holder
// keeps the pointer, and a few more stay open after it for the writers that come back by path
// (append_to_file). The header of the first caller counts.
std::shared_ptr<SharedLogFile> shared_log_file(const QString& path, const QByteArray& header = {});

// One append to the file at `path` (created when missing): opened by the constructor, closed by
// the destructor, for logs that must not keep their file open between batches. Each `write` lands
// whole or not at all (a write the disk cut short is cut back). Not synchronised.
class AppendOnce {
 public:
  explicit AppendOnce(const QString& path);
  ~AppendOnce();
  AppendOnce(const AppendOnce&) = delete;
  AppendOnce& operator=(const AppendOnce&) = delete;

  bool is_open() const { return open_; }
  // The file was missing or empty when it was opened.
  bool was_empty() const { return was_empty_; }
  bool write(QByteArrayView bytes);
  // The system's reason for the last failure.
  const QString& error() const { return error_; }

 private:
  bool open_ = false;
  bool was_empty_ = false;
  QString error_;
#ifndef _WIN32
  int fd_ = -1;
#else
  std::unique_ptr<QFile> file_;
#endif
};

// Appends `data` to the log file at `path` (created when missing; `header` first when it is
// empty), through the same kept-open file every writer of that path in this process uses, so the
// bytes are in the file when the call returns. Thread-safe. Returns false on any failure.
bool append_to_file(const QString& path, const QByteArray& data, const QByteArray& header = {});

}  // namespace velmarin
