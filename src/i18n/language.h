#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velmarin {

// Where the start-up language detection looks. Each source is optional: an empty function, an
// absent or empty result, or an exception adds nothing, and the other sources are still asked.
// `system_language_probes` wires the real operating system; tests supply their own.
struct LanguageProbes {
  // The user's interface language as a locale name (pl_PL); only Windows has one.
  std::function<std::optional<QString>()> ui_language;
  // Reads one environment variable; absent when unset.
  std::function<std::optional<QString>(const char* name)> env;
  // The C runtime's name for the user's default locale, up to the first '.' (pl_PL).
  std::function<std::optional<QString>()> runtime_locale;
  // The default-locale query, language_COUNTRY (pl_PL).
  std::function<std::optional<QString>()> default_locale;
};

LanguageProbes system_language_probes();

// The texts the probes yield, in asking order: UI language, LC_ALL, LC_CTYPE, LANG, runtime
// locale, default locale.
QStringList collect_language_probes(const LanguageProbes& probes);

// "pl" when the letters "pl" occur anywhere in the joined, lower-cased probe texts (with '-' read
// as '_'), else "en". Deliberately a plain substring test: it must catch pl_PL, PL-pl and
// pl.UTF-8 alike, and an occasional false "pl" only picks the other of two languages the user can
// switch between with one click.
QString detect_language_from_probes(const QStringList& probe_texts);

// The start-up language of the user interface, "pl" or "en", from the real system probes.
QString detect_windows_lang();

// Locale name (language_COUNTRY) of a Windows language identifier; empty for one we do not know.
QString locale_name_for_langid(unsigned short langid);

// The C runtime's locale name for LC_CTYPE once the user's defaults are adopted, cut at the first
// '.'; the previous LC_CTYPE is restored before returning and no other category is touched, so
// number formatting stays as it was. Absent when the runtime refuses the user's locale. Not
// thread-safe (setlocale is process-wide); meant for start-up on the main thread.
std::optional<QString> runtime_default_ctype_locale();

// A language choice from the user interface: exactly "pl" or "en"; anything else counts as "en".
QString normalize_language_choice(const QString& code);

// The user interface's current language, without any widget. The main window re-labels itself
// only when `set_language` reports a change.
class LanguageState {
 public:
  explicit LanguageState(const QString& initial = QStringLiteral("en"))
      : lang_(normalize_language_choice(initial)) {}

  const QString& lang() const { return lang_; }

  // Switches to the normalised `code`; false (and nothing changes) when it is already in use.
  bool set_language(const QString& code);

  // Lookup in the current language.
  QString tr(const QString& key, std::optional<QString> default_text = std::nullopt) const;

 private:
  QString lang_;
};

}  // namespace velmarin
