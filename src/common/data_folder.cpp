/*
 * Finds folders from the executable's location, probing the disk again on each call. Both program_
 * functions need a QCoreApplication to know that location and use the working directory otherwise.
 */
#include "common/data_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace velmarin {

DataFolder find_data_folder(const QString& exe_dir) {
  if (exe_dir.isEmpty()) return {};
  const QDir exe(exe_dir);
  // Order matters when both exist: for /opt/v/bin, /opt/v/bin/data is tried before
  // /opt/v/share/velmarin.
  const std::pair<const char*, DataLayout> candidates[] = {
      {kBuildTreeDataDir, DataLayout::kBesideProgram},
      {kInstalledDataDir, DataLayout::kInstalled},
  };
  for (const auto& [relative, layout] : candidates) {
    const QString path = QDir::cleanPath(exe.absoluteFilePath(QLatin1String(relative)));
    if (QFileInfo(path).isDir()) return {path, layout};
  }
  return {};
}

QString program_root_folder() {
  if (QCoreApplication::instance()) {
    // On Linux this comes from /proc/self/exe, which has every link resolved already.
    const QString dir = QCoreApplication::applicationDirPath();
    if (!dir.isEmpty() && QFileInfo(dir).isDir()) return QDir::cleanPath(dir);
  }
  return QDir::currentPath();
}

DataFolder program_data_folder() {
  DataFolder found = QCoreApplication::instance()
                         ? find_data_folder(QCoreApplication::applicationDirPath())
                         : DataFolder{};
  // Only the path is filled in; layout stays kNotFound, so callers can tell this fallback from a
  // real data folder.
  if (found.layout == DataLayout::kNotFound) found.path = QDir::currentPath();
  return found;
}

}  // namespace velmarin
