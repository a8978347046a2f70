#include "link/port_names.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "common/config_folder.h"

namespace velmarin {
namespace {

QStringList candidate_folders() {
  QStringList folders;
  const QString env_dir = qEnvironmentVariable("VELMARIN_PORT_DIR");
  if (!env_dir.isEmpty()) folders << env_dir;
  const QString config = user_config_folder();
  if (!config.isEmpty()) folders << QDir(config).filePath(QStringLiteral("velmarin/ports"));
  folders << QStringLiteral("/dev");
  return folders;
}

}  // namespace

PortLocation resolve_port(const QString& port_name) {
  PortLocation loc;
#ifdef _WIN32
  loc.device = port_name;
  loc.tried << port_name;
  return loc;
#else
  static const QRegularExpression com_re(QStringLiteral("^COM[0-9]+$"));
  if (!com_re.match(port_name).hasMatch()) {
    // Not a COM name: a device path given directly.
    loc.tried << port_name;
    if (QFileInfo::exists(port_name)) {
      loc.device = port_name;
    } else {
      loc.error = QStringLiteral("no such device: %1").arg(port_name);
    }
    return loc;
  }
  for (const QString& folder : candidate_folders()) {
    const QString path = QDir(folder).filePath(port_name);
    loc.tried << path;
    const QFileInfo info(path);
    if (info.exists()) {  // follows symlinks: a dangling link (board unplugged) does not count
      // Open the real device rather than the link, so the serial layer's lock file is named after
      // the device (shared with other serial tools) and two links to one board collide.
      const QString real = info.canonicalFilePath();
      loc.device = real.isEmpty() ? path : real;
      return loc;
    }
  }
  loc.error = QStringLiteral("%1 not found (tried %2)").arg(port_name, loc.tried.join(u", "));
  return loc;
#endif
}

}  // namespace velmarin
