#include "profiles/ini_document.h"

#include <QStringDecoder>

namespace velmarin {
namespace {

QString fold(const QString& key) {
  return key.toLower();
}

bool has_line_break(const QString& s) {
  return s.contains(u'\n') || s.contains(u'\r');
}

QString at_line(qsizetype number, const QString& what) {
  return QStringLiteral("line %1: %2").arg(number).arg(what);
}

}  // namespace

bool IniSection::add(const QString& key, const QString& value) {
  const QString folded = fold(key);
  if (index_.contains(folded)) return false;
  index_.insert(folded, entries_.size());
  entries_.push_back({key, value});
  return true;
}

bool IniSection::has(const QString& key) const {
  return index_.contains(fold(key));
}

std::optional<QString> IniSection::value(const QString& key) const {
  const auto it = index_.constFind(fold(key));
  if (it == index_.constEnd()) return std::nullopt;
  const QString& v = entries_[*it].value;
  if (v.contains(u'%')) return std::nullopt;
  return v;
}

IniSection* IniDocument::add_section(const QString& name) {
  if (index_.contains(name)) return nullptr;
  index_.insert(name, sections_.size());
  sections_.emplace_back(name);
  return &sections_.back();
}

const IniSection* IniDocument::section(const QString& name) const {
  const auto it = index_.constFind(name);
  return it == index_.constEnd() ? nullptr : &sections_[*it];
}

namespace {

bool is_ascii_blank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reads a file line by line in one pass. Each line is decoded into one buffer that is reused, so
// comments and blank lines cost no memory, and only keys, values and section names are kept: what
// the parse holds stays proportional to what the file holds, whatever its shape.
class IniParser {
 public:
  explicit IniParser(const QByteArray& bytes) : bytes_(bytes) {}
  IniParseResult run();

 private:
  // Decodes bytes [from, to) into buffer_; false when they are not UTF-8. `to` may include the
  // line's first end byte, so that a character cut by the line end counts as broken at once.
  bool decode(qsizetype from, qsizetype to) {
    return decode_bytes(QByteArrayView(bytes_.constData() + from, to - from));
  }
  bool decode_bytes(QByteArrayView in);
  std::optional<IniParseResult> take_line(QStringView line);
  std::optional<IniParseResult> take_key_line(QStringView line, qsizetype delimiter);
  QString take_value(QStringView value);
  IniParseResult refuse(const QString& what, IniRefusal refusal = IniRefusal::kRule) const {
    return {std::nullopt, at_line(number_, what), refusal};
  }

  const QByteArray& bytes_;
  // The byte-order mark is skipped by hand (below), so the decoder must keep any other one.
  QStringDecoder decoder_{QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom};
  QString buffer_;
  qsizetype line_chars_ = 0;  // decoded characters of the current line in buffer_
  IniDocument doc_;
  IniSection* current_ = nullptr;  // the section being filled
  qsizetype number_ = 0;
  qsizetype keys_ = 0;
};

bool IniParser::decode_bytes(QByteArrayView in) {
  const qsizetype need = decoder_.requiredSpace(in.size());
  if (buffer_.size() < need) buffer_.resize(need);
  const QChar* end = decoder_.appendToBuffer(buffer_.data(), in);
  line_chars_ = end - buffer_.constData();
  return !decoder_.hasError();
}

IniParseResult IniParser::run() {
  const char* p = bytes_.constData();
  const qsizetype n = bytes_.size();
  qsizetype start = bytes_.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  const IniParseResult not_utf8{std::nullopt, QStringLiteral("the file is not UTF-8 text")};
  // CRLF, LF and CR all end a line: a file edited on another system keeps its line ends.
  while (start < n) {
    qsizetype end = start;
    while (end < n && p[end] != '\n' && p[end] != '\r') ++end;
    qsizetype next = end < n ? end + 1 : n;
    if (end < n && p[end] == '\r' && next < n && p[next] == '\n') ++next;
    ++number_;
    qsizetype first = start;
    while (first < end && is_ascii_blank(p[first])) ++first;
    if (first < end) {  // blank lines need no decoding
      if (!decode(start, std::min(end + 1, n))) return not_utf8;
      if (auto refused = take_line(QStringView(buffer_.constData(), line_chars_).trimmed()))
        return std::move(*refused);
      if (buffer_.size() > (1 << 16)) buffer_ = QString();  // a long line's room is not kept
    }
    start = next;
  }
  // A character cut off by the end of the file shows as broken once something follows it.
  static const QByteArray kEnd("\n");
  if (!decode_bytes(kEnd)) return not_utf8;
  return {std::move(doc_), QString()};
}

std::optional<IniParseResult> IniParser::take_line(QStringView line) {
  if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';')) return std::nullopt;
  if (line.size() >= 2 && line.startsWith(u'[') && line.endsWith(u']')) {
    const QString name = line.mid(1, line.size() - 2).trimmed().toString();
    if (name.isEmpty()) return refuse(QStringLiteral("empty section name"));
    if (static_cast<qsizetype>(doc_.sections().size()) >= kMaxIniSections) {
      return refuse(QStringLiteral("more than %1 sections").arg(kMaxIniSections),
                    IniRefusal::kTooManySections);
    }
    current_ = doc_.add_section(name);
    if (current_ == nullptr) return refuse(QStringLiteral("section [%1] occurs twice").arg(name));
    return std::nullopt;
  }
  for (qsizetype i = 0; i < line.size(); ++i) {
    if (line[i] == u'=' || line[i] == u':') return take_key_line(line, i);
  }
  return refuse(QStringLiteral("neither a section header, a key line nor a comment"));
}

std::optional<IniParseResult> IniParser::take_key_line(QStringView line, qsizetype delimiter) {
  const QString key = line.left(delimiter).trimmed().toString();
  if (key.isEmpty()) return refuse(QStringLiteral("a value without a key"));
  if (current_ == nullptr)
    return refuse(QStringLiteral("key '%1' before the first section header").arg(key));
  if (++keys_ > kMaxIniKeys) {
    return refuse(QStringLiteral("more than %1 keys").arg(kMaxIniKeys), IniRefusal::kTooManyKeys);
  }
  if (!current_->add(key, take_value(line.mid(delimiter + 1).trimmed()))) {
    return refuse(
        QStringLiteral("key '%1' occurs twice in section [%2]").arg(key, current_->name()));
  }
  return std::nullopt;
}

// A value is copied out of the line buffer; a very long one takes the buffer itself instead, so
// a file of one huge line does not hold it twice.
QString IniParser::take_value(QStringView value) {
  if (buffer_.size() <= (1 << 16)) return value.toString();
  const qsizetype from = value.data() - buffer_.constData();
  QString out = std::move(buffer_);
  buffer_ = QString();
  out.truncate(from + value.size());
  out.remove(0, from);
  return out;
}

}  // namespace

IniParseResult parse_ini(const QByteArray& bytes) {
  return IniParser(bytes).run();
}

std::optional<QByteArray> write_ini(const IniDocument& document, QString* error,
                                    const char* line_end) {
  auto refuse = [error](const QString& why) -> std::optional<QByteArray> {
    if (error) *error = why;
    return std::nullopt;
  };
  QString out;
  const QString eol = QString::fromLatin1(line_end);
  for (const IniSection& s : document.sections()) {
    const QString& name = s.name();
    if (name.isEmpty() || name != name.trimmed() || has_line_break(name)) {
      return refuse(QStringLiteral("section name '%1' cannot be written").arg(name));
    }
    out += u'[' + name + u']' + eol;
    for (const IniEntry& e : s.entries()) {
      const QString& k = e.key;
      if (k.isEmpty() || k != k.trimmed() || has_line_break(k) || k.contains(u'=') ||
          k.contains(u':') || k.startsWith(u'#') || k.startsWith(u';') || k.startsWith(u'[')) {
        return refuse(QStringLiteral("key '%1' in section [%2] cannot be written").arg(k, name));
      }
      if (e.value.contains(u'%')) {
        return refuse(
            QStringLiteral("value of '%1' in section [%2] holds '%': %3").arg(k, name, e.value));
      }
      if (has_line_break(e.value)) {
        return refuse(
            QStringLiteral("value of '%1' in section [%2] holds a line break").arg(k, name));
      }
      out += k + QStringLiteral(" = ") + e.value + eol;
    }
    out += eol;
  }
  return out.toUtf8();
}

}  // namespace velmarin
