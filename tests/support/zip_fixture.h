#pragma once

#include <zip.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <memory>
#include <vector>

namespace velmarin::test {

// One entry of an archive a test writes itself. A symbolic link stores its target as content.
struct ZipEntry {
  QString name;
  QByteArray content;
  bool symlink = false;
};

// Writes `entries` as the ZIP file `path`, names exactly as given (no cleaning), so a test can
// make the hostile archives a careless extractor would fall for. Every entry carries a Unix mode
// (a link's or a regular file's) and is deflated. False when writing failed.
inline bool write_zip(const QString& path, const std::vector<ZipEntry>& entries) {
  QDir().mkpath(QFileInfo(path).path());
  struct Discard {
    void operator()(zip_t* zip) const { zip_discard(zip); }
  };
  std::unique_ptr<zip_t, Discard> zip(
      zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, nullptr));
  if (!zip) return false;
  for (const ZipEntry& entry : entries) {
    // The bytes stay with `entries` until zip_close below has written them.
    zip_source_t* source = zip_source_buffer(zip.get(), entry.content.constData(),
                                             static_cast<zip_uint64_t>(entry.content.size()), 0);
    if (source == nullptr) return false;
    const zip_int64_t index =
        zip_file_add(zip.get(), entry.name.toUtf8().constData(), source, ZIP_FL_ENC_GUESS);
    if (index < 0) {
      zip_source_free(source);
      return false;
    }
    const zip_uint32_t mode = entry.symlink ? 0120777u : 0100644u;
    const auto at = static_cast<zip_uint64_t>(index);
    if (zip_file_set_external_attributes(zip.get(), at, 0, ZIP_OPSYS_UNIX, mode << 16) != 0 ||
        zip_set_file_compression(zip.get(), at, ZIP_CM_DEFLATE, 0) != 0) {
      return false;
    }
  }
  if (zip_close(zip.get()) != 0) return false;
  zip.release();  // closed and freed
  return true;
}

}  // namespace velmarin::test
