/*
 * Finds the firmware sketch and archive on disk and offers two helpers for saving files. The
 * functions share no state: firmware_paths() only builds paths, without checking that they exist,
 * and detect_override() reports what a folder holds at that moment.
 */
#include "firmware/firmware_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "common/data_folder.h"
#include "common/whole_file.h"

namespace velmarin {

OverrideDetection detect_override(const QString& folder) {
  const QDir dir(folder);
  if (!QFileInfo(folder).isDir()) return {OverrideStatus::kMissing, {}};
  const QFileInfo preferred(dir.filePath(QStringLiteral("SMC3.ino")));
  if (preferred.isFile()) return {OverrideStatus::kOk, preferred.absoluteFilePath()};
  const QFileInfoList sketches =
      dir.entryInfoList({QStringLiteral("*.ino")}, QDir::Files | QDir::Hidden, QDir::Name);
  // The name filter is case-insensitive; a sketch is a file whose name ends in ".ino" exactly.
  QStringList found;
  for (const QFileInfo& info : sketches) {
    if (info.fileName().endsWith(QLatin1String(".ino"))) found << info.absoluteFilePath();
  }
  // With a.ino beside B.INO only the first counts, so a.ino is taken.
  if (found.size() == 1) return {OverrideStatus::kOk, found.front()};
  return {found.isEmpty() ? OverrideStatus::kNoIno : OverrideStatus::kMultipleIno, {}};
}

FirmwarePaths firmware_paths() {
  const DataFolder data = program_data_folder();
  QString root = program_root_folder();
  // Only the override folder moves for an installed program; the archive stays under the data path
  // in either case.
  if (data.layout == DataLayout::kInstalled) {
    root = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
               .filePath(QStringLiteral("velmarin"));
  }
  return {QDir(root).filePath(QLatin1String(kOverrideFolderName)),
          QDir(data.path).filePath(QLatin1String(kFirmwareArchiveName))};
}

QString copy_file_bytes(const QString& source, const QString& target) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) {
    return QStringLiteral("cannot read %1: %2").arg(source, in.errorString());
  }
  // Written beside the target and renamed over it, so a failed copy never leaves half a file.
  FileReplacement out(target);
  if (!out.open()) return QStringLiteral("cannot write %1: %2").arg(target, out.error());
  while (!in.atEnd()) {
    const QByteArray chunk = in.read(1 << 16);
    // An empty chunk alone does not prove a failure, so the error state decides. Returning here
    // drops the uncommitted copy and leaves the target alone.
    if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
      return QStringLiteral("cannot read %1: %2").arg(source, in.errorString());
    }
    if (!out.write(chunk)) return QStringLiteral("cannot write %1: %2").arg(target, out.error());
  }
  if (!out.commit()) return QStringLiteral("cannot write %1: %2").arg(target, out.error());
  return {};
}

QString with_default_extension(const QString& path, const QString& extension) {
  // Stays empty instead of turning into a file named just ".zip".
  if (path.isEmpty()) return path;
  const QString name = QFileInfo(path).fileName();
  // A leading dot names a hidden file, not an extension.
  if (name.lastIndexOf(QLatin1Char('.')) > 0) return path;
  return path + extension;
}

}  // namespace velmarin
