/*
 * Replaces files as a whole and reads regular files up to a size limit. A replacement runs through
 * open(), any number of write() calls and one commit(); the first failure cancels the new file,
 * and later writes and commits return false while its reason stays in error(). The reader has two
 * versions, one on system calls and one on QFile for Windows, which report refusals through the
 * same result type.
 */
#include "common/whole_file.h"

#include <QFile>
#include <QFileInfo>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace velmarin {

FileReplacement::FileReplacement(const QString& path) : file_(path) {}

// A committed file is already closed, so this cancels only one left unfinished.
FileReplacement::~FileReplacement() {
  if (file_.isOpen()) file_.cancelWriting();
}

// Returns false so that callers can record the reason and leave in one statement.
bool FileReplacement::fail(const QString& reason) {
  failed_ = true;
  error_ = reason.isEmpty() ? QStringLiteral("unknown error") : reason;
  if (file_.isOpen()) file_.cancelWriting();
  return false;
}

bool FileReplacement::open() {
  // Unbuffered: each write reaches the system at once, so its failure is seen where it happens.
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return fail(file_.errorString());
  return true;
}

bool FileReplacement::write(QByteArrayView bytes) {
  if (failed_ || done_ || !file_.isOpen()) return false;
  const char* data = bytes.data();
  qint64 left = bytes.size();
  while (left > 0) {
    // A short count means the system stopped part-way; writing the rest again gives its reason.
    const qint64 n = file_.write(data, left);
    if (n <= 0) return fail(file_.errorString());
    data += n;
    left -= n;
  }
  return true;
}

bool FileReplacement::commit() {
  if (failed_ || done_ || !file_.isOpen()) return false;
  if (!file_.flush()) return fail(file_.errorString());
  // Set before the attempt: whether it succeeds or not, nothing more can be written or committed.
  done_ = true;
  if (!file_.commit()) {
    failed_ = true;
    error_ = file_.errorString();
    if (error_.isEmpty()) error_ = QStringLiteral("unknown error");
    return false;
  }
  return true;
}

QString replace_file(const QString& path, QByteArrayView bytes) {
  FileReplacement file(path);
  if (file.open() && file.write(bytes) && file.commit()) return {};
  return file.error();
}

#ifndef _WIN32

ReadResult read_regular_file(const QString& path, qint64 limit) {
  ReadResult result;
  // O_NONBLOCK: opening a FIFO for reading returns at once instead of waiting for a writer.
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    result.refusal = ReadRefusal::kCannotOpen;
    result.error = QString::fromLocal8Bit(std::strerror(errno));
    return result;
  }
  struct stat st {};
  // Asked of the open descriptor, not the path, so the file checked is the very one read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    result.refusal = ReadRefusal::kNotRegularFile;
    return result;
  }
  if (st.st_size > limit) {
    ::close(fd);
    result.refusal = ReadRefusal::kTooLarge;
    return result;
  }
  QByteArray bytes;
  bytes.resize(static_cast<qsizetype>(st.st_size) + 1);  // one more: a file that grew shows it
  qsizetype got = 0;
  for (;;) {
    // The buffer never passes limit + 1 bytes. A file that reports size 0 but has content starts
    // with 1 byte, then grows to 1 * 2 + 4096 = 4098 or limit + 1, whichever is smaller.
    if (got == bytes.size()) {
      if (got > limit) break;
      bytes.resize(std::min<qsizetype>(limit + 1, got * 2 + 4096));
    }
    const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
    // A signal interrupted the read before any data came; it is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.refusal = ReadRefusal::kReadFailed;
      // Taken before close(), which may overwrite errno.
      result.error = QString::fromLocal8Bit(std::strerror(errno));
      ::close(fd);
      return result;
    }
    if (n == 0) break;
    got += n;
  }
  ::close(fd);
  if (got > limit) {
    result.refusal = ReadRefusal::kTooLarge;
    return result;
  }
  bytes.truncate(got);
  result.bytes = std::move(bytes);
  return result;
}

#else

ReadResult read_regular_file(const QString& path, qint64 limit) {
  ReadResult result;
  const QFileInfo info(path);
  // A missing path goes on to open(), which supplies the system's reason.
  if (info.exists() && !info.isFile()) {
    result.refusal = ReadRefusal::kNotRegularFile;
    return result;
  }
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    result.refusal = ReadRefusal::kCannotOpen;
    result.error = f.errorString();
    return result;
  }
  // One byte past the limit tells a file of exactly the limit from a larger one.
  QByteArray bytes = f.read(limit + 1);
  if (f.error() != QFileDevice::NoError) {
    result.refusal = ReadRefusal::kReadFailed;
    result.error = f.errorString();
    return result;
  }
  if (bytes.size() > limit) {
    result.refusal = ReadRefusal::kTooLarge;
    return result;
  }
  result.bytes = std::move(bytes);
  return result;
}

#endif

}  // namespace velmarin
