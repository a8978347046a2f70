#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace velmarin::test {

// For the life of the object the user's configuration folder is a fresh, empty temporary one, so
// the program's remembered settings neither come from nor reach the real one; the previous value
// comes back afterwards, also when a test ends early. Both the program's own override
// (VELMARIN_CONFIG_HOME, the only one on Windows) and XDG_CONFIG_HOME are moved.
class TempConfigHome {
 public:
  TempConfigHome()
      : xdg_("XDG_CONFIG_HOME", dir_.path()), own_("VELMARIN_CONFIG_HOME", dir_.path()) {}
  TempConfigHome(const TempConfigHome&) = delete;
  TempConfigHome& operator=(const TempConfigHome&) = delete;

  QString path() const { return dir_.path(); }
  QString filePath(const QString& name) const { return dir_.filePath(name); }
  // The file the program keeps its remembered choices in.
  QString settings_file() const { return dir_.filePath(QStringLiteral("velmarin/settings.ini")); }

 private:
  // One environment variable set for the object's life, then put back as it was.
  class EnvValue {
   public:
    EnvValue(const char* name, const QString& value)
        : name_(name), was_set_(qEnvironmentVariableIsSet(name)), saved_(qgetenv(name)) {
      qputenv(name, value.toUtf8());
    }
    ~EnvValue() {
      if (was_set_) {
        qputenv(name_, saved_);
      } else {
        qunsetenv(name_);
      }
    }
    EnvValue(const EnvValue&) = delete;
    EnvValue& operator=(const EnvValue&) = delete;

   private:
    const char* name_;
    const bool was_set_;
    const QByteArray saved_;
  };

  QTemporaryDir dir_;
  EnvValue xdg_;
  EnvValue own_;
};

}  // namespace velmarin::test
