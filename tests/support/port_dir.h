#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace velmarin::test {

// A port folder of the test's own, named in VELMARIN_PORT_DIR while this object lives, so that
// the program resolves COM numbers there and never reaches the machine's ports; the variable's
// previous value comes back when it goes. Declare it before anything that opens ports.
class PortDir {
 public:
  PortDir() : saved_(qgetenv("VELMARIN_PORT_DIR")) {
    qputenv("VELMARIN_PORT_DIR", dir_.path().toUtf8());
  }
  ~PortDir() { qputenv("VELMARIN_PORT_DIR", saved_); }
  PortDir(const PortDir&) = delete;
  PortDir& operator=(const PortDir&) = delete;

  QString path() const { return dir_.path(); }
  QString filePath(const QString& name) const { return dir_.filePath(name); }

 private:
  QTemporaryDir dir_;
  QByteArray saved_;
};

}  // namespace velmarin::test
