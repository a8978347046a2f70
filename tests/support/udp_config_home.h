#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QUdpSocket>

namespace velmarin::test {

// A UDP port on loopback that was free a moment ago; 0 when none could be bound.
inline quint16 free_udp_port() {
  QUdpSocket probe;
  if (!probe.bind(QHostAddress::LocalHost, 0)) return 0;
  return probe.localPort();
}

// For the life of the object the user's configuration folder is a fresh temporary one holding
// velmarin/udp_config.json with `json`, so the UDP input loads that file first; the previous
// XDG_CONFIG_HOME comes back afterwards, also when a test ends early.
class UdpConfigHome {
 public:
  explicit UdpConfigHome(const QByteArray& json)
      : was_set_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")), saved_(qgetenv("XDG_CONFIG_HOME")) {
    QFile file(file_path());
    written_ = QDir(dir_.path()).mkpath(QStringLiteral("velmarin")) &&
               file.open(QIODevice::WriteOnly) && file.write(json) == json.size();
    qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
  }
  ~UdpConfigHome() {
    if (was_set_) {
      qputenv("XDG_CONFIG_HOME", saved_);
    } else {
      qunsetenv("XDG_CONFIG_HOME");
    }
  }
  UdpConfigHome(const UdpConfigHome&) = delete;
  UdpConfigHome& operator=(const UdpConfigHome&) = delete;

  // Whether the file was written.
  bool ok() const { return written_; }
  QString file_path() const { return dir_.filePath(QStringLiteral("velmarin/udp_config.json")); }

 private:
  QTemporaryDir dir_;
  const bool was_set_;
  const QByteArray saved_;
  bool written_ = false;
};

}  // namespace velmarin::test
