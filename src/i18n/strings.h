#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <utility>

namespace velmarin {

// Language code → key → text.
using StringTable = QHash<QString, QHash<QString, QString>>;

// The built-in two-language string table: language code ("en", "pl") → key → text. Both
// languages hold the same keys. Texts may span several lines and may carry named placeholders
// such as {board} or {n}; the table keeps them unfilled (see `fill`). Built on first use and
// constant afterwards, so reading it from any thread is safe.
const StringTable& strings_table();

// Every key of the table, in the table's grouping order (main window, board panel, tooltips,
// connection, plots, modes, apply, copying, closing).
QStringList string_keys();

// The text of `key` in `lang`. The language code is lower-cased, and an empty code or one
// without a table of its own falls back to English; a key missing from the chosen language falls
// back to its English text. A key that neither table holds gives `default_text` when the caller
// passed one (also an empty one), else the key itself, so a missing entry shows up on screen
// instead of leaving a blank widget. An empty key gives the default, or empty text.
// Placeholders are returned as they stand.
QString tr(const QString& lang, const QString& key,
           std::optional<QString> default_text = std::nullopt);

// The same lookup over any table; "en" is its fallback language.
QString tr_in(const StringTable& table, const QString& lang, const QString& key,
              std::optional<QString> default_text = std::nullopt);

// The key of a counted text: `base` + "_one" for 1, "_few" where Polish says 2-4 (but not
// 12-14), else "_many". English reads "_few" and "_many" the same.
QString count_key(const QString& base, qsizetype n);

// Replaces every `{name}` in `text` whose name is among `values`. Placeholders without a value
// stay as they are. The text is scanned once, so a value that itself contains braces (a board
// named "{n}", say) is inserted verbatim and never substituted again.
QString fill(const QString& text, std::initializer_list<std::pair<QString, QString>> values);
// The same with the values in a list (names and values known only at run time).
QString fill_list(const QString& text, const QList<std::pair<QString, QString>>& values);

}  // namespace velmarin
