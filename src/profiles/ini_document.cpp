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

// Splits on CRLF, LF and CR alike: a file edited on another system keeps its line ends.
std::vector<QStringView> split_lines(QStringView text) {
  std::vector<QStringView> lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != u'\n' && text[i] != u'\r') continue;
    lines.push_back(text.mid(start, i - start));
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.mid(start));
  return lines;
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

IniParseResult parse_ini(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8);  // skips a leading byte-order mark
  const QString text = decoder.decode(bytes);
  if (decoder.hasError()) return {std::nullopt, QStringLiteral("the file is not UTF-8 text")};

  IniDocument doc;
  IniSection* current = nullptr;  // the section being filled
  qsizetype number = 0;
  for (QStringView raw : split_lines(text)) {
    ++number;
    const QString line = raw.trimmed().toString();
    if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';')) continue;
    if (line.size() >= 2 && line.startsWith(u'[') && line.endsWith(u']')) {
      const QString name = line.mid(1, line.size() - 2).trimmed();
      if (name.isEmpty())
        return {std::nullopt, at_line(number, QStringLiteral("empty section name"))};
      current = doc.add_section(name);
      if (current == nullptr) {
        return {std::nullopt,
                at_line(number, QStringLiteral("section [%1] occurs twice").arg(name))};
      }
      continue;
    }
    qsizetype delimiter = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
      if (line[i] == u'=' || line[i] == u':') {
        delimiter = i;
        break;
      }
    }
    if (delimiter < 0) {
      return {
          std::nullopt,
          at_line(number, QStringLiteral("neither a section header, a key line nor a comment"))};
    }
    const QString key = line.left(delimiter).trimmed();
    const QString value = line.mid(delimiter + 1).trimmed();
    if (key.isEmpty())
      return {std::nullopt, at_line(number, QStringLiteral("a value without a key"))};
    if (current == nullptr) {
      return {std::nullopt,
              at_line(number, QStringLiteral("key '%1' before the first section header").arg(key))};
    }
    if (!current->add(key, value)) {
      return {std::nullopt, at_line(number, QStringLiteral("key '%1' occurs twice in section [%2]")
                                                .arg(key, current->name()))};
    }
  }
  return {std::move(doc), QString()};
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
