#pragma once

#include <QString>
#include <QStringList>

namespace velmarin {

// Why an archive entry may not be written.
enum class EntryRefusal {
  kNone,
  kEmptyName,
  kAbsolutePath,   // "/etc/passwd", "\\server\share\x"
  kDriveLetter,    // "C:\x", "c:x"
  kParentSegment,  // any ".." segment, even one that would stay inside after cleaning
  kLinkOutside,    // a symbolic link whose target is absolute or climbs out
  kLink,           // any other symbolic link: links are never created
};

// The entry name as a relative path with '/' separators (backslashes count as separators, since
// archives made on Windows use them), and the refusal if the entry must not be written.
struct EntryCheck {
  QString relative_path;
  bool is_directory = false;
  EntryRefusal refusal = EntryRefusal::kNone;
};

// Judges one entry by its stored name; `link_target` is the stored target of a symbolic-link
// entry and must be absent (null) for every other entry.
EntryCheck check_archive_entry(const QString& name, const QString& link_target = QString());

QString refusal_text(EntryRefusal refusal);

// Whether `path` is `root` or lies inside it, compared by path components ("/x/fw-old" is not
// inside "/x/fw"). Both are absolute, clean paths with '/' separators.
bool path_is_inside(const QString& root, const QString& path);

// What an archive may unpack to, all entries together: the bundled archive is a few kilobytes.
inline constexpr qint64 kMaxExtractBytes = 64LL * 1024 * 1024;

struct ExtractResult {
  bool ok = false;
  QString error;        // why it failed; names every refused entry
  QStringList written;  // relative paths of the files written, in archive order
};

// Extracts every entry of the ZIP `archive` into the existing folder `target`, replacing files of
// the same name and keeping the others. All or nothing: the entries are first written into a
// temporary folder beside `target`, and only when every one of them is complete are they moved
// into place (a move that fails puts back what it replaced). Nothing is ever written outside
// `target`: the whole archive is checked before the first file is written, and one refused entry
// refuses the archive, as does an archive that unpacks to more than kMaxExtractBytes, a `target`
// that is itself a symbolic link, a folder on disk that is a link leading out of `target`, and a
// file where the archive holds a folder (or the other way round).
ExtractResult extract_zip_safely(const QString& archive, const QString& target);

}  // namespace velmarin
