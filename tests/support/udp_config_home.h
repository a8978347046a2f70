#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QUdpSocket>

#include "support/config_home.h"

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
  explicit UdpConfigHome(const QByteArray& json) {
    QFile file(file_path());
    written_ = QDir(home_.path()).mkpath(QStringLiteral("velmarin")) &&
               file.open(QIODevice::WriteOnly) && file.write(json) == json.size();
  }

  // Whether the file was written.
  bool ok() const { return written_; }
  QString file_path() const {
    return QDir(home_.path()).filePath(QStringLiteral("velmarin/udp_config.json"));
  }

 private:
  TempConfigHome home_;
  bool written_ = false;
};

}  // namespace velmarin::test
