/*
 * Works out whether the user interface starts in Polish or English and holds the current choice
 * afterwards. The system probes are a record of functions: they are built first, asked one after
 * another into a list of texts, and that list is reduced to "pl" or "en" by a single text test.
 * Because the sources are passed in as functions, the same collecting and judging steps run on
 * supplied data as on the real system. After start-up, LanguageState keeps the normalised code,
 * and its lookups go to the string table in that language.
 */
#include "i18n/language.h"

#include "common/best_effort.h"
#include "i18n/i18n_log.h"
#include "i18n/strings.h"

#include <QLocale>
#include <QtGlobal>

#include <clocale>
#include <string>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

namespace velmarin {

namespace {

// One row of the table below. The names use '_' between language and country, the same form the
// Windows probe produces from the system's own names.
struct LangIdName {
  unsigned short id;
  const char* name;
};

// Common Windows display languages. Only Polish changes the outcome; the rest are listed so that
// the probe reports the language actually in use rather than nothing.
constexpr LangIdName kLangIds[] = {
    {0x0415, "pl_PL"}, {0x0409, "en_US"}, {0x0809, "en_GB"}, {0x0c09, "en_AU"}, {0x1009, "en_CA"},
    {0x1409, "en_NZ"}, {0x1809, "en_IE"}, {0x0407, "de_DE"}, {0x0c07, "de_AT"}, {0x0807, "de_CH"},
    {0x040c, "fr_FR"}, {0x080c, "fr_BE"}, {0x0c0c, "fr_CA"}, {0x100c, "fr_CH"}, {0x0410, "it_IT"},
    {0x0c0a, "es_ES"}, {0x080a, "es_MX"}, {0x0816, "pt_PT"}, {0x0416, "pt_BR"}, {0x0413, "nl_NL"},
    {0x0813, "nl_BE"}, {0x0405, "cs_CZ"}, {0x041b, "sk_SK"}, {0x040e, "hu_HU"}, {0x0418, "ro_RO"},
    {0x0402, "bg_BG"}, {0x041a, "hr_HR"}, {0x0424, "sl_SI"}, {0x0425, "et_EE"}, {0x0426, "lv_LV"},
    {0x0427, "lt_LT"}, {0x0419, "ru_RU"}, {0x0422, "uk_UA"}, {0x0406, "da_DK"}, {0x041d, "sv_SE"},
    {0x0414, "nb_NO"}, {0x040b, "fi_FI"}, {0x0408, "el_GR"}, {0x041f, "tr_TR"}, {0x0411, "ja_JP"},
    {0x0412, "ko_KR"}, {0x0804, "zh_CN"}, {0x0404, "zh_TW"},
};

// Runs one probe; whatever goes wrong inside it only loses that probe's text.
template <typename Fn>
void add_probe(QStringList& texts, Fn&& probe) {
  // The probe runs inside the guarded call, so a failure in it leaves the list as it was and the
  // caller goes on to the next source.
  best_effort(lcI18n(), "probing the system language", [&] {
    std::optional<QString> text = probe();
    // Absent and empty results are both dropped here, so the list holds only texts that say
    // something.
    if (text && !text->isEmpty()) texts.append(*text);
  });
}

}  // namespace

// Walks the table from the start and returns the first row with this identifier. An unknown
// identifier gives an empty string, which the Windows probe turns into an absent result.
QString locale_name_for_langid(unsigned short langid) {
  for (const LangIdName& entry : kLangIds) {
    // The whole identifier must match, because variants of one language share its low bits:
    // 0x0407, 0x0c07 and 0x0807 all end in 07 but name de_DE, de_AT and de_CH.
    if (entry.id == langid) return QString::fromLatin1(entry.name);
  }
  return {};
}

// Queries the present LC_CTYPE, adopts the user's default for a moment to learn its name, then
// puts the former one back. The steps must stay in this order, since adopting the default
// overwrites the setting that has to be restored.
std::optional<QString> runtime_default_ctype_locale() {
  // A null second argument only asks for the current name and changes nothing.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  if (!current) return std::nullopt;
  // Copy before the next call: setlocale may reuse the buffer it returned.
  const std::string previous(current);
  // An empty locale name selects the user's own default. On refusal setlocale returns null and
  // leaves the locale unchanged, so the result stays absent.
  const char* adopted = std::setlocale(LC_CTYPE, "");
  std::optional<QString> result;
  if (adopted) {
    const std::string name(adopted);
    // "pl_PL.UTF-8" becomes "pl_PL". Without a '.', find returns npos and substr keeps the whole
    // name. The text is converted before LC_CTYPE is put back, while the user's encoding is still
    // in force.
    result = QString::fromLocal8Bit(name.substr(0, name.find('.')));
  }
  // Reached on success and on refusal alike; after a refusal it merely sets the value that is
  // already there.
  std::setlocale(LC_CTYPE, previous.c_str());
  return result;
}

// Only builds the record; nothing is asked of the system until collect_language_probes calls the
// functions. They capture nothing, so the record may be copied and kept freely. Outside Windows
// ui_language stays an empty function, which the collector skips.
LanguageProbes system_language_probes() {
  LanguageProbes probes;
#ifdef _WIN32
  probes.ui_language = []() -> std::optional<QString> {
    const LANGID langid = GetUserDefaultUILanguage();
    // The system's own name for the identifier ("pl-PL"); the table covers systems without one.
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    // The call returns the number of characters written, or 0 on failure, in which case the table
    // is tried next.
    if (LCIDToLocaleName(MAKELCID(langid, SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) > 0) {
      // Turns "pl-PL" into "pl_PL", so both ways of naming the language give the same form.
      return QString::fromWCharArray(name).replace(u'-', u'_');
    }
    const QString known = locale_name_for_langid(langid);
    // An identifier missing from the table counts as no answer rather than as an empty one.
    if (known.isEmpty()) return std::nullopt;
    return known;
  };
#endif
  probes.env = [](const char* name) -> std::optional<QString> {
    // True for an unset variable and for one set to nothing, so both read as absent.
    if (qEnvironmentVariableIsEmpty(name)) return std::nullopt;
    return qEnvironmentVariable(name);
  };
  probes.runtime_locale = [] { return runtime_default_ctype_locale(); };
  probes.default_locale = []() -> std::optional<QString> { return QLocale::system().name(); };
  return probes;
}

// Asks every source that is present and does not stop at the first answer, since the detection
// looks at all the texts together. An empty std::function would throw when called, hence the test
// before each source.
QStringList collect_language_probes(const LanguageProbes& probes) {
  QStringList texts;
  if (probes.ui_language) add_probe(texts, probes.ui_language);
  if (probes.env) {
    // Each variable is a probe of its own, so trouble with one of them does not lose the other
    // two.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      add_probe(texts, [&] { return probes.env(name); });
    }
  }
  if (probes.runtime_locale) add_probe(texts, probes.runtime_locale);
  if (probes.default_locale) add_probe(texts, probes.default_locale);
  return texts;
}

// Judges all the texts as one string. For example "en_US" and "pl_PL.UTF-8" become "en_us
// pl_pl.utf_8", which contains "pl". One Polish text is therefore enough, whatever its place in
// the list, and an empty list gives "en".
QString detect_language_from_probes(const QStringList& probe_texts) {
  // The space between texts keeps letters of two neighbours apart: a text ending in "p" followed
  // by one starting with "l" does not make a "pl".
  const QString joined = probe_texts.join(u' ').toLower().replace(u'-', u'_');
  return joined.contains(QLatin1StringView("pl")) ? QStringLiteral("pl") : QStringLiteral("en");
}

// Nothing is cached, so each call asks the system again and briefly changes LC_CTYPE on the way.
QString detect_windows_lang() {
  return detect_language_from_probes(collect_language_probes(system_language_probes()));
}

// The comparison is exact and case-sensitive: "PL" and "pl_PL" both give "en". Probe texts
// therefore have to pass through detect_language_from_probes first.
QString normalize_language_choice(const QString& code) {
  if (code == QLatin1StringView("pl")) return QStringLiteral("pl");
  return QStringLiteral("en");
}

// Compares after normalising, so an unknown code such as "de" counts as English and reports no
// change when "en" is already in use. lang_ thus holds nothing but "pl" or "en".
bool LanguageState::set_language(const QString& code) {
  const QString next = normalize_language_choice(code);
  if (next == lang_) return false;
  lang_ = next;
  return true;
}

QString LanguageState::tr(const QString& key, std::optional<QString> default_text) const {
  // The namespace must be written out: inside the class a plain tr would find this member and not
  // the three-argument function.
  return velmarin::tr(lang_, key, std::move(default_text));
}

}  // namespace velmarin
