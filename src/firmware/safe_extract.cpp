#include "firmware/safe_extract.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>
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
  zip_uint64_t index = 0;  // where the entry stands in the archive's directory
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

// libzip's handles, released on every path out. The archive is only ever read, so it is
// discarded, never written back.
struct ZipDiscard {
  void operator()(zip_t* zip) const { zip_discard(zip); }
};
struct ZipFileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
struct ZipSourceFree {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipDiscard>;
using ZipEntryFile = std::unique_ptr<zip_file_t, ZipFileClose>;
using ZipSource = std::unique_ptr<zip_source_t, ZipSourceFree>;

int archive_error_code(zip_t* zip) {
  return zip_error_code_zip(zip_get_error(zip));
}

// Opens `path` for reading through a file source given the name in the system's own form:
// UTF-16 on Windows (older libzip versions take zip_open's name in the ANSI code page there),
// the local 8-bit encoding elsewhere. The archive is read from disk as needed, never loaded
// whole, whatever file the caller names. Null, with libzip's error code, when it cannot be opened.
ZipArchive open_archive(const QString& path, int& code) {
  zip_error_t error;
  zip_error_init(&error);
#ifdef _WIN32
  ZipSource source(
      zip_source_win32w_create(reinterpret_cast<const wchar_t*>(path.utf16()), 0, -1, &error));
#else
  ZipSource source(zip_source_file_create(QFile::encodeName(path).constData(), 0, -1, &error));
#endif
  ZipArchive zip(source ? zip_open_from_source(source.get(), ZIP_RDONLY, &error) : nullptr);
  if (zip) {
    source.release();  // the archive owns it now
  } else {
    code = zip_error_code_zip(&error);
  }
  zip_error_fini(&error);
  // An archive without a single entry cannot be the bundle (which always holds the guide): it is
  // refused as unreadable rather than reported as extracted.
  if (zip && zip_get_num_entries(zip.get(), 0) == 0) {
    code = ZIP_ER_NOZIP;
    zip.reset();
  }
  return zip;
}

// What the directory says of one entry. The name is decoded as UTF-8 whether or not the entry
// is marked as UTF-8, since the archives this program meets come from systems that write UTF-8
// names; only the Unix mode in the upper half of the external attributes tells a link.
struct DirectoryEntry {
  QString name;
  zip_uint64_t size = 0;
  bool link = false;
};

std::optional<DirectoryEntry> read_directory_entry(zip_t* zip, zip_uint64_t index) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(zip, index, ZIP_FL_ENC_RAW, &stat) != 0) return std::nullopt;
  constexpr zip_uint64_t kNeeded = ZIP_STAT_NAME | ZIP_STAT_SIZE;
  if ((stat.valid & kNeeded) != kNeeded) return std::nullopt;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(zip, index, 0, nullptr, &attributes) != 0) {
    return std::nullopt;
  }
  return DirectoryEntry{QString::fromUtf8(stat.name), stat.size,
                        ((attributes >> 16) & 0170000u) == 0120000u};
}

// The stored target of a link entry: its first 4 KiB, as far as they can be read (the entry is
// refused whatever it says). False, with libzip's error code, when the entry cannot be opened.
bool read_link_target(zip_t* zip, zip_uint64_t index, QString& target, int& code) {
  const ZipEntryFile file(zip_fopen_index(zip, index, 0));
  if (!file) {
    code = archive_error_code(zip);
    return false;
  }
  QByteArray bytes(4096, Qt::Uninitialized);
  qint64 have = 0;
  while (have < bytes.size()) {
    const zip_int64_t n =
        zip_fread(file.get(), bytes.data() + have, static_cast<zip_uint64_t>(bytes.size() - have));
    if (n <= 0) break;
    have += n;
  }
  bytes.truncate(have);
  target = QString::fromUtf8(bytes);
  if (target.isNull()) target = QStringLiteral("");
  return true;
}

// Reads every entry's name, kind and size; fills `refused` with the entries that may not be
// written.
bool plan_entries(zip_t* zip, std::vector<PlannedEntry>& planned, QStringList& refused,
                  QString& error) {
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const std::optional<DirectoryEntry> info = read_directory_entry(zip, index);
    if (!info) {
      error =
          zip_error(QStringLiteral("cannot read the archive's directory"), archive_error_code(zip));
      return false;
    }
    QString link_target;
    int code = 0;
    if (info->link && !read_link_target(zip, index, link_target, code)) {
      error = zip_error(QStringLiteral("cannot read entry %1").arg(info->name), code);
      return false;
    }
    PlannedEntry entry{
        index, check_archive_entry(info->name, link_target),
        static_cast<qint64>(std::min<zip_uint64_t>(info->size, kMaxExtractBytes + 1))};
    if (entry.check.refusal != EntryRefusal::kNone) {
      refused << QStringLiteral("%1 (%2)").arg(info->name, refusal_text(entry.check.refusal));
    }
    planned.push_back(std::move(entry));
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

// Writes `entry` of `zip` to `destination`, adding its bytes to `total`; stops once the archive
// as a whole unpacks to more than the cap, whatever its directory claimed, and once the entry
// gives more bytes than its directory stated (libzip itself reports a wrong CRC at the end).
QString write_entry(zip_t* zip, const PlannedEntry& entry, const QString& destination,
                    qint64& total) {
  const ZipEntryFile in(zip_fopen_index(zip, entry.index, 0));
  if (!in) {
    return zip_error(QStringLiteral("cannot read entry %1").arg(destination),
                     archive_error_code(zip));
  }
  FileReplacement out(destination);
  if (!out.open()) return QStringLiteral("cannot write %1: %2").arg(destination, out.error());
  const auto damaged = [&](int code) {
    return zip_error(QStringLiteral("entry %1 is damaged").arg(destination), code);
  };
  qint64 entry_bytes = 0;
  char buffer[1 << 15];
  for (;;) {
    const zip_int64_t n = zip_fread(in.get(), buffer, sizeof buffer);
    if (n < 0) {
      const int code = zip_error_code_zip(zip_file_get_error(in.get()));
      if (code == ZIP_ER_CRC || code == ZIP_ER_INCONS) return damaged(code);
      return zip_error(QStringLiteral("cannot read entry %1").arg(destination), code);
    }
    if (n == 0) break;
    total += n;
    entry_bytes += n;
    if (total > kMaxExtractBytes) return too_large_text();
    if (entry_bytes > entry.size) return damaged(ZIP_ER_INCONS);
    if (!out.write(QByteArrayView(buffer, n))) {
      return QStringLiteral("cannot write %1: %2").arg(destination, out.error());
    }
  }
  if (!out.commit()) return QStringLiteral("cannot write %1: %2").arg(destination, out.error());
  return {};
}

// Writes every entry below `stage`, a fresh folder: a clash inside the archive itself (a file
// and a folder of one name) shows here, before the target is touched.
QString stage_entries(zip_t* zip, const std::vector<PlannedEntry>& planned, const QDir& stage) {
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
    const QString error = write_entry(zip, entry, path, total);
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
  int open_code = 0;
  const ZipArchive zip = open_archive(archive, open_code);
  if (!zip) {
    result.error = zip_error(QStringLiteral("cannot open %1").arg(archive), open_code);
    return result;
  }
  std::vector<PlannedEntry> planned;
  QStringList refused;
  if (!plan_entries(zip.get(), planned, refused, result.error)) return result;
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
  result.error = stage_entries(zip.get(), planned, staged);
  if (!result.error.isEmpty()) return result;
  QStringList written;
  result.error = Placement(root, staged, replaced).place_all(planned, written);
  if (!result.error.isEmpty()) return result;
  result.written = written;
  result.ok = true;
  return result;
}

}  // namespace velmarin
