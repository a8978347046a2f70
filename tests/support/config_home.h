#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace velmarin::test {

// For the life of the object the user's configuration folder (XDG_CONFIG_HOME) is a fresh, empty
// temporary one, so the program's remembered settings neither come from nor reach the real one;
// the previous value comes back afterwards, also when a test ends early.
class TempConfigHome {
 public:
  TempConfigHome()
      : was_set_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")), saved_(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
  }
  ~TempConfigHome() {
    if (was_set_) {
      qputenv("XDG_CONFIG_HOME", saved_);
    } else {
      qunsetenv("XDG_CONFIG_HOME");
    }
  }
  TempConfigHome(const TempConfigHome&) = delete;
  TempConfigHome& operator=(const TempConfigHome&) = delete;

  QString path() const { return dir_.path(); }
  // The file the program keeps its remembered choices in.
  QString settings_file() const { return dir_.filePath(QStringLiteral("velmarin/settings.ini")); }

 private:
  QTemporaryDir dir_;
  const bool was_set_;
  const QByteArray saved_;
};

}  // namespace velmarin::test
