#include "firmware/safe_extract.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <vector>

namespace velmarin {

namespace {

bool has_drive_letter(const QString& path) {
  return path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter() &&
         path.at(0).unicode() < 128;
}

// Whether `path` (relative, '/' separators) climbs above the folder it starts from.
bool climbs_out(const QString& relative_path) {
  int depth = 0;
  for (const QString& segment : relative_path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (segment == QLatin1String("..")) {
      if (--depth < 0) return true;
    } else if (segment != QLatin1String(".")) {
      ++depth;
    }
  }
  return false;
}

bool is_inside(const QString& canonical_root, const QString& canonical_path) {
  return canonical_path == canonical_root ||
         canonical_path.startsWith(canonical_root + QLatin1Char('/'));
}

}  // namespace

EntryCheck check_archive_entry(const QString& name, const QString& link_target) {
  EntryCheck check;
  QString path = name;
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  check.is_directory = path.endsWith(QLatin1Char('/'));
  if (path.startsWith(QLatin1Char('/'))) {
    check.refusal = EntryRefusal::kAbsolutePath;
    return check;
  }
  if (has_drive_letter(path)) {
    check.refusal = EntryRefusal::kDriveLetter;
    return check;
  }
  QStringList segments;
  for (const QString& segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (segment == QLatin1String("..")) {
      check.refusal = EntryRefusal::kParentSegment;
      return check;
    }
    if (segment != QLatin1String(".")) segments << segment;
  }
  check.relative_path = segments.join(QLatin1Char('/'));
  if (check.relative_path.isEmpty()) {
    check.refusal = EntryRefusal::kEmptyName;
    return check;
  }
  if (!link_target.isNull()) {
    QString target = link_target;
    target.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString parent = QFileInfo(check.relative_path).path();
    const QString joined =
        parent == QLatin1String(".") ? target : parent + QLatin1Char('/') + target;
    const bool outside =
        target.startsWith(QLatin1Char('/')) || has_drive_letter(target) || climbs_out(joined);
    check.refusal = outside ? EntryRefusal::kLinkOutside : EntryRefusal::kLink;
  }
  return check;
}

QString refusal_text(EntryRefusal refusal) {
  switch (refusal) {
    case EntryRefusal::kNone:
      return {};
    case EntryRefusal::kEmptyName:
      return QStringLiteral("empty name");
    case EntryRefusal::kAbsolutePath:
      return QStringLiteral("absolute path");
    case EntryRefusal::kDriveLetter:
      return QStringLiteral("drive letter");
    case EntryRefusal::kParentSegment:
      return QStringLiteral("leads out of the folder (..)");
    case EntryRefusal::kLinkOutside:
      return QStringLiteral("link leading out of the folder");
    case EntryRefusal::kLink:
      return QStringLiteral("symbolic link (not extracted)");
  }
  return {};
}

namespace {

struct PlannedEntry {
  QString stored_name;
  EntryCheck check;
};

QString zip_error(const QString& what, int code) {
  return QStringLiteral("%1 (ZIP error %2)").arg(what).arg(code);
}

// Reads every entry's name and kind; fills `refused` with the entries that may not be written.
bool plan_entries(QuaZip& zip, std::vector<PlannedEntry>& planned, QStringList& refused,
                  QString& error) {
  for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
    QuaZipFileInfo64 info;
    if (!zip.getCurrentFileInfo(&info)) {
      error = zip_error(QStringLiteral("cannot read the archive's directory"), zip.getZipError());
      return false;
    }
    QString link_target;
    if (info.isSymbolicLink()) {
      QuaZipFile file(&zip);
      if (!file.open(QIODevice::ReadOnly)) {
        error =
            zip_error(QStringLiteral("cannot read entry %1").arg(info.name), file.getZipError());
        return false;
      }
      link_target = QString::fromUtf8(file.read(4096));
      if (link_target.isNull()) link_target = QStringLiteral("");
      file.close();
    }
    PlannedEntry entry{info.name, check_archive_entry(info.name, link_target)};
    if (entry.check.refusal != EntryRefusal::kNone) {
      refused << QStringLiteral("%1 (%2)").arg(info.name, refusal_text(entry.check.refusal));
    }
    planned.push_back(std::move(entry));
  }
  if (zip.getZipError() != UNZ_OK) {
    error = zip_error(QStringLiteral("cannot read the archive's directory"), zip.getZipError());
    return false;
  }
  return true;
}

// Makes the entry's parent folders and says where its file goes; empty with `error` set when the
// place on disk leads out of the target (a folder there is a link to elsewhere).
QString prepare_destination(const QDir& target, const QString& canonical_root,
                            const EntryCheck& check, QString& error) {
  const QString destination = target.filePath(check.relative_path);
  const QString folder = check.is_directory ? destination : QFileInfo(destination).path();
  if (!QDir().mkpath(folder)) {
    error = QStringLiteral("cannot create folder %1").arg(folder);
    return {};
  }
  if (!is_inside(canonical_root, QFileInfo(folder).canonicalFilePath())) {
    error = QStringLiteral("%1 leads out of the folder on disk").arg(check.relative_path);
    return {};
  }
  return destination;
}

QString write_entry(QuaZip& zip, const QString& destination) {
  QFileInfo existing(destination);
  // A link on disk would redirect the write: replace the link itself, never what it points to.
  if (existing.isSymLink() && !QFile::remove(destination)) {
    return QStringLiteral("cannot replace link %1").arg(destination);
  }
  if (QFileInfo(destination).isDir()) {
    return QStringLiteral("%1 is a folder; the archive holds a file there").arg(destination);
  }
  QuaZipFile in(&zip);
  if (!in.open(QIODevice::ReadOnly)) {
    return zip_error(QStringLiteral("cannot read entry %1").arg(destination), in.getZipError());
  }
  QSaveFile out(destination);
  if (!out.open(QIODevice::WriteOnly)) {
    return QStringLiteral("cannot write %1: %2").arg(destination, out.errorString());
  }
  char buffer[1 << 15];
  for (;;) {
    const qint64 n = in.read(buffer, sizeof buffer);
    if (n < 0) {
      out.cancelWriting();
      return zip_error(QStringLiteral("cannot read entry %1").arg(destination), in.getZipError());
    }
    if (n == 0) break;
    if (out.write(buffer, n) != n) {
      out.cancelWriting();
      return QStringLiteral("cannot write %1: %2").arg(destination, out.errorString());
    }
  }
  in.close();  // checks the entry's CRC
  if (in.getZipError() != UNZ_OK) {
    out.cancelWriting();
    return zip_error(QStringLiteral("entry %1 is damaged").arg(destination), in.getZipError());
  }
  if (!out.commit()) {
    return QStringLiteral("cannot write %1: %2").arg(destination, out.errorString());
  }
  return {};
}

}  // namespace

ExtractResult extract_zip_safely(const QString& archive, const QString& target) {
  ExtractResult result;
  if (!QFileInfo(archive).isFile()) {
    result.error = QStringLiteral("archive not found: %1").arg(archive);
    return result;
  }
  const QString canonical_root = QFileInfo(target).canonicalFilePath();
  if (canonical_root.isEmpty() || !QFileInfo(canonical_root).isDir()) {
    result.error = QStringLiteral("folder not found: %1").arg(target);
    return result;
  }
  QuaZip zip(archive);
  if (!zip.open(QuaZip::mdUnzip)) {
    result.error = zip_error(QStringLiteral("cannot open %1").arg(archive), zip.getZipError());
    return result;
  }
  std::vector<PlannedEntry> planned;
  QStringList refused;
  if (!plan_entries(zip, planned, refused, result.error)) return result;
  if (!refused.isEmpty()) {
    result.error = QStringLiteral("unsafe entries refused, nothing extracted: %1")
                       .arg(refused.join(QStringLiteral("; ")));
    return result;
  }
  const QDir root(canonical_root);
  for (const PlannedEntry& entry : planned) {
    const QString destination =
        prepare_destination(root, canonical_root, entry.check, result.error);
    if (destination.isEmpty()) return result;
    if (entry.check.is_directory) continue;
    if (!zip.setCurrentFile(entry.stored_name)) {
      result.error = zip_error(QStringLiteral("cannot find entry %1").arg(entry.stored_name),
                               zip.getZipError());
      return result;
    }
    result.error = write_entry(zip, destination);
    if (!result.error.isEmpty()) return result;
    result.written << entry.check.relative_path;
  }
  result.ok = true;
  return result;
}

}  // namespace velmarin
