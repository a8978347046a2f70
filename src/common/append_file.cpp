#include "common/append_file.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace velmarin {

namespace {

QByteArray dropped_line(qint64 rows, const QString& reason, const char* line_end) {
  return "# dropped " + QByteArray::number(rows) + " rows (" + reason.toUtf8() + ")" + line_end;
}

}  // namespace

AppendFile::AppendFile(QString path, QByteArray header, std::chrono::milliseconds recheck,
                       const char* line_end)
    : path_(std::move(path)),
      native_path_(QFile::encodeName(path_)),
      header_(std::move(header)),
      recheck_(recheck),
      line_end_(line_end) {}

AppendFile::~AppendFile() {
  close_file();
}

bool AppendFile::lost(const QString& reason) {
  if (dropped_++ == 0) drop_reason_ = reason;  // the cause of the gap
  trouble_.set(reason);
  return false;
}

bool AppendFile::append(QByteArrayView row) {
  if (fd_ >= 0) recheck_path(Clock::now());
  if (fd_ < 0 && !open_file()) return lost(last_error_);
  const bool with_header = needs_header_ && !header_.isEmpty();
  bool ok = false;
  if (!with_header && dropped_ == 0) {
    ok = write_all(row);
  } else {
    // Header, gap and row leave together, so no reader sees one without the others.
    QByteArray out = with_header ? header_ : QByteArray();
    if (dropped_ > 0) out += dropped_line(dropped_, drop_reason_, line_end_);
    out.append(row);
    ok = write_all(out);
  }
  if (!ok) return lost(last_error_);
  needs_header_ = false;
  dropped_ = 0;
  trouble_.clear();
  return true;
}

#ifndef _WIN32

namespace {

QString errno_text(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

// Writes `bytes` at the end of the file open as `fd` (O_APPEND), whole or not at all: when the
// disk takes only part of them, the file is cut back to where they began. Empty, or the
// system's reason.
QString write_whole(int fd, QByteArrayView bytes) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno_text(errno);
  qsizetype done = 0;
  int error = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    done += n;
  }
  if (done == bytes.size()) return {};
  if (done > 0 && ::ftruncate(fd, st.st_size) != 0) {
    // The part stays; the next row at least starts on a line of its own.
    [[maybe_unused]] const ssize_t ignored = ::write(fd, "\n", 1);
  }
  return errno_text(error);
}

}  // namespace

bool AppendFile::open_file() {
  fd_ = ::open(native_path_.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    last_error_ = errno_text(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    last_error_ = errno_text(errno);
    close_file();
    return false;
  }
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  needs_header_ = st.st_size == 0;
  checked_ = Clock::now();
  return true;
}

void AppendFile::close_file() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void AppendFile::recheck_path(Clock::time_point now) {
  if (now - checked_ < recheck_) return;
  checked_ = now;
  struct stat st {};
  if (::stat(native_path_.constData(), &st) != 0 || st.st_dev != dev_ || st.st_ino != ino_) {
    close_file();  // deleted or moved away: the next row starts a new file at the path
    return;
  }
  if (st.st_size == 0) needs_header_ = true;
}

bool AppendFile::write_all(QByteArrayView bytes) {
  last_error_ = write_whole(fd_, bytes);
  if (last_error_.isEmpty()) return true;
  close_file();  // whatever went wrong, the next row opens the file again
  return false;
}

AppendOnce::AppendOnce(const QString& path) {
  fd_ =
      ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    error_ = errno_text(errno);
    return;
  }
  struct stat st {};
  was_empty_ = ::fstat(fd_, &st) != 0 || st.st_size == 0;
  open_ = true;
}

AppendOnce::~AppendOnce() {
  if (fd_ >= 0) ::close(fd_);
}

bool AppendOnce::write(QByteArrayView bytes) {
  if (!open_) return false;
  error_ = write_whole(fd_, bytes);
  return error_.isEmpty();
}

#else  // no descriptor kept: every row opens and closes the file

bool AppendFile::open_file() {
  needs_header_ = QFileInfo(path_).size() == 0;
  fd_ = 0;  // "open" for one row
  return true;
}

void AppendFile::close_file() {
  fd_ = -1;
}

void AppendFile::recheck_path(Clock::time_point) {}

bool AppendFile::write_all(QByteArrayView bytes) {
  close_file();
  QFile file(path_);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered) ||
      file.write(bytes.data(), bytes.size()) != bytes.size()) {
    last_error_ = file.errorString();
    return false;
  }
  return true;
}

AppendOnce::AppendOnce(const QString& path) : file_(std::make_unique<QFile>(path)) {
  open_ = file_->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
  if (!open_) error_ = file_->errorString();
  was_empty_ = open_ && file_->size() == 0;
}

AppendOnce::~AppendOnce() = default;

bool AppendOnce::write(QByteArrayView bytes) {
  if (!open_) return false;
  if (file_->write(bytes.data(), bytes.size()) == bytes.size()) return true;
  error_ = file_->errorString();
  return false;
}

#endif

bool SharedLogFile::append(QByteArrayView row) {
  QMutexLocker lock(&mutex_);
  return file_.append(row);
}

std::shared_ptr<SharedLogFile> shared_log_file(const QString& path, const QByteArray& header) {
  // Files nobody holds stay open too, up to this many paths, for writers that come by path.
  constexpr qsizetype kKeptUnheld = 32;
  static QMutex registry_mutex;
  static QHash<QString, std::shared_ptr<SharedLogFile>> registry;
  QMutexLocker lock(&registry_mutex);
  auto& slot = registry[path];
  if (!slot) {
    slot = std::make_shared<SharedLogFile>(path, header);
    if (registry.size() > kKeptUnheld) {
      std::shared_ptr<SharedLogFile> keep = slot;  // held, so it stays; `slot` may move
      registry.removeIf([](const auto& it) { return it.value().use_count() == 1; });
      return keep;
    }
  }
  return slot;
}

bool append_to_file(const QString& path, const QByteArray& data, const QByteArray& header) {
  return shared_log_file(path, header)->append(data);
}

}  // namespace velmarin
