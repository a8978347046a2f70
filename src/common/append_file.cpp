#include "common/append_file.h"

#include <QFile>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace velmarin {

bool append_to_file(const QString& path, const QByteArray& data, const QByteArray& header) {
#ifndef _WIN32
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  QByteArray out;
  if (!header.isEmpty()) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size == 0) out = header;
  }
  out += data;
  qsizetype done = 0;
  while (done < out.size()) {
    const ssize_t n = ::write(fd, out.constData() + done, static_cast<size_t>(out.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  ::close(fd);
  return done == out.size();
#else
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  QByteArray out = (!header.isEmpty() && file.size() == 0) ? header + data : data;
  return file.write(out) == out.size();
#endif
}

}  // namespace velmarin
