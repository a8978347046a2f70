#pragma once

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>

namespace velmarin::test {

// While it lives, every write past the first `bytes` of any file fails with EFBIG ("File too
// large"), as on a full disk: the write that crosses the limit is cut short and the next one
// fails. The process's limit, so only for tests that run nothing else meanwhile.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the test
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
  bool ok_ = false;
};

// A small tmpfs mounted on a temporary folder: a real full disk ("No space left on device") once
// `fill` has taken its free space. Mounting needs privileges a test machine may not grant:
// `error()` then says why, and the caller skips.
class SmallDisk {
 public:
  explicit SmallDisk(const char* size = "size=64k") {
    if (!dir_.isValid()) return;
    if (::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, size) != 0) {
      error_ = QString::fromLocal8Bit(std::strerror(errno));
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const QString& error() const { return error_; }
  QString path() const { return dir_.path(); }
  QString file(const QString& name) const { return dir_.filePath(name); }

  // Takes every free byte with a file of its own.
  void fill() {
    QFile filler(file(QStringLiteral(".filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
    const QByteArray block(4096, 'f');
    while (filler.write(block) > 0) {
    }
    const QByteArray byte(1, 'f');
    while (filler.write(byte) > 0) {
    }
  }

 private:
  QTemporaryDir dir_;
  QString error_;
  bool mounted_ = false;
};

}  // namespace velmarin::test

#endif
