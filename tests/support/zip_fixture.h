#pragma once

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <vector>

namespace velmarin::test {

// One entry of an archive a test writes itself. A symbolic link stores its target as content.
struct ZipEntry {
  QString name;
  QByteArray content;
  bool symlink = false;
};

// Writes `entries` as the ZIP file `path`, names exactly as given (no cleaning), so a test can
// make the hostile archives a careless extractor would fall for. False when writing failed.
inline bool write_zip(const QString& path, const std::vector<ZipEntry>& entries) {
  QDir().mkpath(QFileInfo(path).path());
  QuaZip zip(path);
  if (!zip.open(QuaZip::mdCreate)) return false;
  for (const ZipEntry& entry : entries) {
    QuaZipNewInfo info(entry.name);
    const quint32 mode = entry.symlink ? 0120777u : 0100644u;
    info.externalAttr = mode << 16;
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::WriteOnly, info)) return false;
    if (file.write(entry.content) != entry.content.size()) return false;
    file.close();
    if (file.getZipError() != 0) return false;
  }
  zip.close();
  return zip.getZipError() == 0;
}

}  // namespace velmarin::test
