#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSaveFile>
#include <QString>
#include <optional>

namespace velmarin {

// A file written beside its path and put in place of the old one only once every byte has
// reached the disk. Every save of a user's file goes through it.
//
// QSaveFile alone is not enough: through its write buffer, a write that fails while the buffer is
// flushed at commit (a full disk) is not seen by commit(), which then renames a cut file over the
// old one. Here nothing is buffered, every write is checked, and a failure keeps the system's
// reason ("No space left on device") and leaves the old file byte for byte. Not synchronised.
class FileReplacement {
 public:
  explicit FileReplacement(const QString& path);
  ~FileReplacement();  // drops the new file unless it was committed
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  bool open();
  // False once any write failed; later writes do nothing.
  bool write(QByteArrayView bytes);
  // Puts the new file in place. False (and the old file untouched) when anything failed.
  bool commit();
  // Why the last call failed: the system's reason where there is one.
  const QString& error() const { return error_; }

 private:
  bool fail(const QString& reason);

  QSaveFile file_;
  QString error_;
  bool failed_ = false;
  bool done_ = false;
};

// Replaces the file at `path` with `bytes` as a whole. Empty on success, else the reason; on
// failure the old file is as it was.
QString replace_file(const QString& path, QByteArrayView bytes);

// Why `read_regular_file` refused.
enum class ReadRefusal {
  kNone,
  kCannotOpen,      // the system's reason in `error`
  kNotRegularFile,  // a folder, a pipe, a device, a socket
  kTooLarge,
  kReadFailed,  // the system's reason in `error`
};

struct ReadResult {
  std::optional<QByteArray> bytes;
  ReadRefusal refusal = ReadRefusal::kNone;
  QString error;  // the system's reason for kCannotOpen and kReadFailed
};

// The whole content of the regular file at `path`, read at once, when it holds at most `limit`
// bytes. Anything but a regular file is refused without waiting: opening a FIFO for reading
// would otherwise block until someone writes to it, and a device may never end.
ReadResult read_regular_file(const QString& path, qint64 limit);

}  // namespace velmarin
