/*
 * Finds texts by language and key, chooses the plural form of counted texts, and fills in named
 * placeholders. These are separate steps for the caller: a count first selects the key, the lookup
 * returns the text with its placeholders untouched, and filling comes last. The lookup works on a
 * table passed to it, and the short form passes the built-in one. Both fill functions share a
 * single scanner over a plain range of name and value pairs.
 */
#include "i18n/strings.h"

#include <utility>

namespace velmarin {

namespace {

// Built once, on first use, and shared by later lookups.
const QString& english_code() {
  static const QString code = QStringLiteral("en");
  return code;
}

}  // namespace

QString tr(const QString& lang, const QString& key, std::optional<QString> default_text) {
  return tr_in(strings_table(), lang, key, std::move(default_text));
}

// Tries the chosen language, then English, then the caller's default, and ends with the key
// itself. A stored text counts as found even when it is empty, so it does not fall through to the
// next step.
QString tr_in(const StringTable& table, const QString& lang, const QString& key,
              std::optional<QString> default_text) {
  // Leaves before any table is consulted, so a row stored under an empty key could not be reached.
  if (key.isEmpty()) return default_text.value_or(QString());

  const auto none = table.constEnd();
  const auto english = table.constFind(english_code());
  // Only the case is adjusted: "PL" finds "pl", but "pl_PL" becomes "pl_pl", has no table of its
  // own and reads English.
  auto language = lang.isEmpty() ? english : table.constFind(lang.toLower());
  // english may itself be the end iterator when the table has no "en", which is why both lookups
  // below test against none before dereferencing.
  if (language == none) language = english;

  if (language != none) {
    if (auto it = language->constFind(key); it != language->constEnd()) return *it;
  }
  // When the chosen language already was English this search repeats and misses again, which costs
  // a little time but does not change the result.
  if (english != none) {
    if (auto it = english->constFind(key); it != english->constEnd()) return *it;
  }
  if (default_text) return *default_text;
  return key;
}

namespace {

using Value = std::pair<QString, QString>;

// Copies the text from left to right, replacing known placeholders; first and last form a
// half-open range, and equal pointers mean no values. In "{board}: idle" with board set to "B1",
// the braces span 0 to 6, "B1" is written, and the scan goes on at 7 with ": idle".
QString fill_range(const QString& text, const Value* first, const Value* last) {
  QString out;
  out.reserve(text.size());
  qsizetype pos = 0;
  while (pos < text.size()) {
    const qsizetype open = text.indexOf(u'{', pos);
    // Without a further complete pair of braces the loop ends, and the remainder is copied
    // unchanged after it.
    if (open < 0) break;
    const qsizetype close = text.indexOf(u'}', open + 1);
    if (close < 0) break;
    // A second '{' before the closing brace starts the candidate placeholder afresh:
    // "{{n}" keeps its first brace and fills "{n}".
    const qsizetype reopen = text.lastIndexOf(u'{', close);
    // In "{{n}" open is 0, close is 3 and reopen is 1, so the first brace is copied as plain text
    // and the name is "n". reopen cannot lie before open, so the length here is not negative.
    out += QStringView(text).sliced(pos, reopen - pos);
    const QStringView name = QStringView(text).sliced(reopen + 1, close - reopen - 1);
    const std::pair<QString, QString>* match = nullptr;
    for (const Value* value = first; value != last; ++value) {
      // Names are compared exactly, and the first of several values with the same name wins.
      if (value->first == name) {
        match = value;
        break;
      }
    }
    if (match) {
      out += match->second;
    } else {
      // An unknown name is copied with its braces, so it remains visible and can still be filled
      // by a later call.
      out += QStringView(text).sliced(reopen, close - reopen + 1);
    }
    // Continues behind the closing brace in the source text. Inserted values go to out alone and
    // are not scanned, and since pos grows on every pass the loop ends.
    pos = close + 1;
  }
  // pos is at most the length of the text, so this is valid at the very end too, where it adds
  // nothing.
  out += QStringView(text).sliced(pos);
  return out;
}

}  // namespace

// Looks at the last digit and then at the last two: 2, 3, 4 and 22 give "_few", while 0, 5, 12, 21
// and 112 give "_many". "_one" is for exactly 1, so 21 does not use it. A negative count other
// than those tested also ends in "_many", as its remainder is not in 2 to 4.
QString count_key(const QString& base, qsizetype n) {
  if (n == 1) return base + QStringLiteral("_one");
  // The second test takes out 12 to 14: 12 ends in 2 but 12 % 100 lies in that span, while 22 %
  // 100 = 22 does not.
  const bool few = n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14);
  return base + (few ? QStringLiteral("_few") : QStringLiteral("_many"));
}

QString fill(const QString& text, std::initializer_list<std::pair<QString, QString>> values) {
  return fill_range(text, values.begin(), values.end());
}

// The list is read through its const data pointer, so no copy is made. An empty list gives an
// empty range, and the text comes back as it was.
QString fill_list(const QString& text, const QList<std::pair<QString, QString>>& values) {
  return fill_range(text, values.data(), values.data() + values.size());
}

}  // namespace velmarin
