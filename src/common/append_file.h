#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QMutex>
#include <QString>
#include <chrono>
#include <memory>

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
// - a failed write closes the file, and the next row opens it again.
// Not synchronised.
class AppendFile {
 public:
  using Clock = std::chrono::steady_clock;

  explicit AppendFile(QString path, QByteArray header = {},
                      std::chrono::milliseconds recheck = std::chrono::seconds(1));
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // False when the row could not be written completely.
  bool append(QByteArrayView row);
  bool is_open() const { return fd_ >= 0; }
  const QString& path() const { return path_; }

 private:
  bool open_file();
  void close_file();
  // Whether the file at the path is still the one open (and not emptied behind our back).
  void recheck_path(Clock::time_point now);
  bool write_all(QByteArrayView bytes);

  const QString path_;
  const QByteArray native_path_;
  const QByteArray header_;
  const Clock::duration recheck_;
  int fd_ = -1;
  unsigned long long dev_ = 0;
  unsigned long long ino_ = 0;
  bool needs_header_ = false;
  Clock::time_point checked_{};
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

// Appends `data` to the log file at `path` (created when missing; `header` first when it is
// empty), through the same kept-open file every writer of that path in this process uses, so the
// bytes are in the file when the call returns. Thread-safe. Returns false on any failure.
bool append_to_file(const QString& path, const QByteArray& data, const QByteArray& header = {});

}  // namespace velmarin
