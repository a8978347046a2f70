#include "common/append_file.h"

#include <QFile>
#include <QHash>
#include <QMutexLocker>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace velmarin {

AppendFile::AppendFile(QString path, QByteArray header, std::chrono::milliseconds recheck)
    : path_(std::move(path)),
      native_path_(QFile::encodeName(path_)),
      header_(std::move(header)),
      recheck_(recheck) {}

AppendFile::~AppendFile() {
  close_file();
}

#ifndef _WIN32

bool AppendFile::open_file() {
  fd_ = ::open(native_path_.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return false;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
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
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  if (done == bytes.size()) return true;
  close_file();  // whatever went wrong, the next row opens the file again
  return false;
}

bool AppendFile::append(QByteArrayView row) {
  if (fd_ >= 0) recheck_path(Clock::now());
  if (fd_ < 0 && !open_file()) return false;
  if (needs_header_ && !header_.isEmpty()) {
    // The header and the first row leave together, so no reader sees one without the other.
    needs_header_ = false;
    QByteArray first = header_;
    first.append(row);
    return write_all(first);
  }
  needs_header_ = false;
  return write_all(row);
}

#else  // no descriptor kept: every row opens and closes the file

bool AppendFile::open_file() {
  return false;
}
void AppendFile::close_file() {}
void AppendFile::recheck_path(Clock::time_point) {}
bool AppendFile::write_all(QByteArrayView) {
  return false;
}

bool AppendFile::append(QByteArrayView row) {
  QFile file(path_);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  QByteArray out = (!header_.isEmpty() && file.size() == 0) ? header_ : QByteArray();
  out.append(row);
  return file.write(out) == out.size();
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
