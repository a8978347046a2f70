#include "firmware/safe_extract.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "common/whole_file.h"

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

}  // namespace

bool path_is_inside(const QString& root, const QString& path) {
  const QStringList outer = root.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  const QStringList inner = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (inner.size() < outer.size()) return false;
  for (qsizetype i = 0; i < outer.size(); ++i) {
    if (inner[i] != outer[i]) return false;
  }
  return true;
}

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

namespace fs = std::filesystem;

fs::path fs_path(const QString& path) {
  return fs::path(path.toStdU16String());
}

QString system_text(const std::error_code& ec) {
  return QString::fromStdString(ec.message());
}

struct PlannedEntry {
  QString stored_name;
  EntryCheck check;
  qint64 size = 0;  // as the archive's directory states it
};

QString zip_error(const QString& what, int code) {
  return QStringLiteral("%1 (ZIP error %2)").arg(what).arg(code);
}

QString too_large_text() {
  return QStringLiteral("the archive unpacks to more than %1 MiB")
      .arg(kMaxExtractBytes / (1024 * 1024));
}

// Reads every entry's name, kind and size; fills `refused` with the entries that may not be
// written.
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
    PlannedEntry entry{
        info.name, check_archive_entry(info.name, link_target),
        static_cast<qint64>(std::min<quint64>(info.uncompressedSize, kMaxExtractBytes + 1))};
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

// Whether the entry's place below `root` can take it, before anything is written: every folder
// on its way that exists is a folder inside `root` (a link to one is fine), and no folder stands
// where a file goes or a file where a folder goes. Empty when it can.
QString check_place(const QString& root, const EntryCheck& check) {
  const QStringList parts = check.relative_path.split(QLatin1Char('/'));
  QString at = root;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    at += QLatin1Char('/') + parts[i];
    const QFileInfo info(at);
    if (!info.exists() && !info.isSymLink()) return {};  // made when the entry is placed
    if (i + 1 == parts.size() && !check.is_directory) {
      // A file or a link there is replaced itself, never written through.
      if (info.isDir() && !info.isSymLink()) {
        return QStringLiteral("%1 is a folder; the archive holds a file there").arg(at);
      }
      return {};
    }
    if (info.isSymLink() && !path_is_inside(root, info.canonicalFilePath())) {
      return QStringLiteral("%1 leads out of the folder on disk").arg(check.relative_path);
    }
    if (!info.isDir())
      return QStringLiteral("%1 is a file; the archive holds a folder there").arg(at);
  }
  return {};
}

// Writes the current entry of `zip` to `destination`, adding its bytes to `total`; stops once the
// archive as a whole unpacks to more than the cap, whatever its directory claimed.
QString write_entry(QuaZip& zip, const QString& destination, qint64& total) {
  QuaZipFile in(&zip);
  if (!in.open(QIODevice::ReadOnly)) {
    return zip_error(QStringLiteral("cannot read entry %1").arg(destination), in.getZipError());
  }
  FileReplacement out(destination);
  if (!out.open()) return QStringLiteral("cannot write %1: %2").arg(destination, out.error());
  char buffer[1 << 15];
  for (;;) {
    const qint64 n = in.read(buffer, sizeof buffer);
    if (n < 0) {
      return zip_error(QStringLiteral("cannot read entry %1").arg(destination), in.getZipError());
    }
    if (n == 0) break;
    total += n;
    if (total > kMaxExtractBytes) return too_large_text();
    if (!out.write(QByteArrayView(buffer, n))) {
      return QStringLiteral("cannot write %1: %2").arg(destination, out.error());
    }
  }
  in.close();  // checks the entry's CRC
  if (in.getZipError() != UNZ_OK) {
    return zip_error(QStringLiteral("entry %1 is damaged").arg(destination), in.getZipError());
  }
  if (!out.commit()) return QStringLiteral("cannot write %1: %2").arg(destination, out.error());
  return {};
}

// Writes every entry below `stage`, a fresh folder: a clash inside the archive itself (a file
// and a folder of one name) shows here, before the target is touched.
QString stage_entries(QuaZip& zip, const std::vector<PlannedEntry>& planned, const QDir& stage) {
  qint64 total = 0;
  for (const PlannedEntry& entry : planned) {
    const QString path = stage.filePath(entry.check.relative_path);
    const QString folder = entry.check.is_directory ? path : QFileInfo(path).path();
    if (!QDir().mkpath(folder)) {
      return QStringLiteral("%1: a file and a folder of the same name")
          .arg(entry.check.relative_path);
    }
    if (entry.check.is_directory) continue;
    if (QFileInfo(path).isDir()) {
      return QStringLiteral("%1: a file and a folder of the same name")
          .arg(entry.check.relative_path);
    }
    if (!zip.setCurrentFile(entry.stored_name)) {
      return zip_error(QStringLiteral("cannot find entry %1").arg(entry.stored_name),
                       zip.getZipError());
    }
    const QString error = write_entry(zip, path, total);
    if (!error.isEmpty()) return error;
  }
  return {};
}

// Moves the staged entries into the target folder, in archive order. What a file replaces is
// moved aside first, so a move that fails can put everything back as it was.
class Placement {
 public:
  Placement(QString root, const QDir& staged, const QDir& replaced)
      : root_(std::move(root)), staged_(staged), replaced_(replaced) {}

  QString place_all(const std::vector<PlannedEntry>& planned, QStringList& written) {
    QSet<QString> placed;
    for (const PlannedEntry& entry : planned) {
      const QString& relative = entry.check.relative_path;
      if (!entry.check.is_directory && placed.contains(relative)) continue;  // named twice
      const QString folder = entry.check.is_directory ? relative : QFileInfo(relative).path();
      QString error = make_folders(folder);
      if (error.isEmpty() && !entry.check.is_directory) error = place_file(relative);
      if (!error.isEmpty()) {
        undo();
        return error;
      }
      if (!entry.check.is_directory) {
        written << relative;
        placed.insert(relative);
      }
    }
    return {};
  }

 private:
  struct Moved {
    fs::path target;
    std::optional<fs::path> kept;  // what it replaced, moved aside
  };

  QString make_folders(const QString& relative_folder) {
    if (relative_folder == QLatin1String(".")) return {};
    QString at = root_;
    for (const QString& part : relative_folder.split(QLatin1Char('/'))) {
      at += QLatin1Char('/') + part;
      if (QFileInfo(at).isDir()) continue;
      if (!QDir().mkdir(at)) return QStringLiteral("cannot create folder %1").arg(at);
      made_.push_back(at);
    }
    // Checked before, checked again: nothing is written through a folder that leads out.
    if (!path_is_inside(root_, QFileInfo(at).canonicalFilePath())) {
      return QStringLiteral("%1 leads out of the folder on disk").arg(relative_folder);
    }
    return {};
  }

  QString place_file(const QString& relative) {
    const fs::path target = fs_path(root_ + QLatin1Char('/') + relative);
    Moved moved{target, std::nullopt};
    std::error_code ec;
    if (fs::symlink_status(target, ec).type() != fs::file_type::not_found) {
      moved.kept = fs_path(replaced_.filePath(QString::number(moved_.size())));
      fs::rename(target, *moved.kept, ec);
      if (ec) return QStringLiteral("cannot replace %1: %2").arg(relative, system_text(ec));
    }
    fs::rename(fs_path(staged_.filePath(relative)), target, ec);
    if (ec) {
      std::error_code ignored;
      if (moved.kept) fs::rename(*moved.kept, target, ignored);
      return QStringLiteral("cannot write %1: %2").arg(relative, system_text(ec));
    }
    moved_.push_back(std::move(moved));
    return {};
  }

  void undo() {
    std::error_code ignored;
    for (auto it = moved_.rbegin(); it != moved_.rend(); ++it) {
      if (it->kept) {
        fs::rename(*it->kept, it->target, ignored);
      } else {
        fs::remove(it->target, ignored);
      }
    }
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) QDir().rmdir(*it);
  }

  QString root_;
  QDir staged_;
  QDir replaced_;
  std::vector<Moved> moved_;
  std::vector<QString> made_;
};

// The target folder as a canonical path, or the reason it cannot be one.
QString canonical_target(const QString& target, QString& error) {
  const QString absolute = QDir::cleanPath(QDir(target).absolutePath());
  if (QFileInfo(absolute).isSymLink()) {
    // A link would send the files wherever it points, decided by whoever made the link.
    error = QStringLiteral("folder %1 is a symbolic link").arg(target);
    return {};
  }
  const QString canonical = QFileInfo(absolute).canonicalFilePath();
  if (canonical.isEmpty() || !QFileInfo(canonical).isDir()) {
    error = QStringLiteral("folder not found: %1").arg(target);
    return {};
  }
  return canonical;
}

// Every entry's name is safe, the whole fits the cap, and every place on disk can take it.
QString check_plan(const std::vector<PlannedEntry>& planned, const QStringList& refused,
                   const QString& root) {
  if (!refused.isEmpty()) {
    return QStringLiteral("unsafe entries refused, nothing extracted: %1")
        .arg(refused.join(QStringLiteral("; ")));
  }
  qint64 declared = 0;
  for (const PlannedEntry& entry : planned) declared += entry.size;
  if (declared > kMaxExtractBytes) return too_large_text();
  for (const PlannedEntry& entry : planned) {
    const QString error = check_place(root, entry.check);
    if (!error.isEmpty()) return error;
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
  const QString root = canonical_target(target, result.error);
  if (root.isEmpty()) return result;
  QuaZip zip(archive);
  if (!zip.open(QuaZip::mdUnzip)) {
    result.error = zip_error(QStringLiteral("cannot open %1").arg(archive), zip.getZipError());
    return result;
  }
  std::vector<PlannedEntry> planned;
  QStringList refused;
  if (!plan_entries(zip, planned, refused, result.error)) return result;
  result.error = check_plan(planned, refused, root);
  if (!result.error.isEmpty()) return result;

  // Beside the target, so that moving a finished file into place is a rename on one disk.
  const QFileInfo root_info(root);
  QTemporaryDir stage(
      QDir(root_info.path())
          .filePath(QLatin1Char('.') + root_info.fileName() + QStringLiteral("-extract-XXXXXX")));
  const QDir staged(stage.filePath(QStringLiteral("entries")));
  const QDir replaced(stage.filePath(QStringLiteral("replaced")));
  if (!stage.isValid() || !QDir().mkdir(staged.path()) || !QDir().mkdir(replaced.path())) {
    result.error = QStringLiteral("cannot create a temporary folder beside %1: %2")
                       .arg(target, stage.errorString());
    return result;
  }
  result.error = stage_entries(zip, planned, staged);
  if (!result.error.isEmpty()) return result;
  QStringList written;
  result.error = Placement(root, staged, replaced).place_all(planned, written);
  if (!result.error.isEmpty()) return result;
  result.written = written;
  result.ok = true;
  return result;
}

}  // namespace velmarin
