#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <deque>
#include <optional>
#include <vector>

namespace velmarin {

// A small INI document: named sections in file order, each with its key lines in file order.
//
// The rules are stricter than QSettings' INI format, and a profile file is the user's backup of
// three boards' tuning, so a file that could be read two ways is refused rather than guessed at:
// - section names are case-sensitive, keys are not ("KP" and "kp" are the same key);
// - a key line separates key and value by its first `=` or `:`; blanks around both are ignored;
// - a line whose first non-blank character is `#` or `;` is a comment (whole lines only);
// - a key before the first section header, a section that occurs twice, or a key that occurs
//   twice in one section refuses the whole file, as does any other line that is neither a
//   header, a key line, a comment nor blank;
// - a value holding `%` is kept but counts as unreadable (`value` gives nothing for it);
// - the text is UTF-8 (a leading byte-order mark is skipped); CRLF, LF and CR all end a line;
// - a file with more than kMaxIniSections sections or kMaxIniKeys keys (all sections together)
//   is refused: a profile holds a few dozen, and a hostile file must not cost more than a few
//   times its size to read.
// Plain value type, any thread.
struct IniEntry {
  QString key;  // as written
  QString value;
};

class IniSection {
 public:
  explicit IniSection(QString name) : name_(std::move(name)) {}
  const QString& name() const { return name_; }
  const std::vector<IniEntry>& entries() const { return entries_; }

  // False when the key (compared without case) is already there.
  bool add(const QString& key, const QString& value);
  bool has(const QString& key) const;
  // The value of `key`, or nothing when the key is missing or its value is unreadable.
  std::optional<QString> value(const QString& key) const;

 private:
  QString name_;
  std::vector<IniEntry> entries_;
  QHash<QString, std::size_t> index_;  // key without case -> position in entries_
};

class IniDocument {
 public:
  const std::deque<IniSection>& sections() const { return sections_; }
  // The new, empty section; null when a section of that name exists. Stays valid while the
  // document lives.
  IniSection* add_section(const QString& name);
  const IniSection* section(const QString& name) const;

 private:
  std::deque<IniSection> sections_;
  QHash<QString, std::size_t> index_;  // name -> position in sections_
};

inline constexpr qsizetype kMaxIniSections = 1000;
inline constexpr qsizetype kMaxIniKeys = 1000;

// Which kind of refusal, for callers that word some of them themselves.
enum class IniRefusal { kRule, kTooManySections, kTooManyKeys };

struct IniParseResult {
  std::optional<IniDocument> document;
  QString error;  // why the file was refused, with its line number where there is one
  IniRefusal refusal = IniRefusal::kRule;
};

// Reads a whole file's bytes in one pass. Refuses the file as a whole (no document) on any rule
// above.
IniParseResult parse_ini(const QByteArray& bytes);

// "[name]", then "key = value" per entry (an empty value keeps the blank after "="), then one
// empty line, for every section; lines end with `line_end`. Refuses (nothing, and `error` says
// why) a document that would not read back as itself: a value holding `%` or a line break, or a
// name that a reader would take for something else.
std::optional<QByteArray> write_ini(const IniDocument& document, QString* error,
                                    const char* line_end);

}  // namespace velmarin
