#pragma once

#include <QTemporaryDir>

#include "common/log_dir.h"

namespace velmarin::test {

// Points the log directory at a fresh temporary folder for the life of the object.
class TempLogs {
 public:
  TempLogs() {
    set_log_dir(dir_.path());
    set_readback_log_dir(dir_.filePath(QStringLiteral("readback")));
  }
  ~TempLogs() {
    set_log_dir(QStringLiteral("logs"));
    set_readback_log_dir(QStringLiteral("logs"));
  }
  QString path() const { return dir_.path(); }
  QString file(const QString& name) const { return dir_.filePath(name); }

 private:
  QTemporaryDir dir_;
};

}  // namespace velmarin::test
