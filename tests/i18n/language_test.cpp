/*
 * Checks how the interface language is found and kept: probe texts are collected from several
 * sources, searched for a sign of Polish and reduced to "pl" or "en", which LanguageState then
 * holds and looks texts up in. FakeSystem gives the collecting step fixed answers, so order and
 * skipping can be tested whatever the machine's settings are. Tests that use the real system
 * change process-wide state, namely the environment and the C locale: EnvGuard puts the first back
 * in its destructor, the locale test restores the second by hand.
 */
#include "i18n/language.h"

#include <gtest/gtest.h>

#include <QHash>

#include <clocale>
#include <stdexcept>
#include <string>

namespace velmarin {
namespace {

using namespace Qt::StringLiterals;

TEST(LanguageDetection, FromProbeTexts) {
  struct Case {
    const char* name;
    QStringList probes;
    const char* expected;
  };
  // The cases pin a search for the adjacent letters "pl" in either case, anywhere in the joined
  // texts. "complex" therefore counts as Polish, while "Polish_Poland" does not, because an "o"
  // separates its p and l.
  const std::vector<Case> cases = {
      {"LANG alone", {"pl_PL.UTF-8"}, "pl"},
      {"no probe text", {}, "en"},
      {"Windows runtime name alone", {"Polish_Poland"}, "en"},
      {"letters inside another word", {"complex"}, "pl"},
      {"upper case with a dash", {"PL-pl"}, "pl"},
      {"a later probe decides", {"en_US.UTF-8", "C", "pl_PL"}, "pl"},
      {"English everywhere", {"en_US.UTF-8", "C", "en_GB"}, "en"},
      {"probes are joined with a blank", {"p", "l"}, "en"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detect_language_from_probes(c.probes), c.expected) << c.name;
  }
}

// Fake probe sources: an environment map plus fixed answers; records which variables are read.
struct FakeSystem {
  QHash<QString, QString> env;
  std::optional<QString> ui;
  std::optional<QString> runtime;
  std::optional<QString> locale;
  QStringList asked;

  // The lambdas capture this, so the FakeSystem must outlive the probes made from it; fields
  // changed after this call are still seen.
  LanguageProbes probes() {
    LanguageProbes p;
    p.ui_language = [this] { return ui; };
    p.env = [this](const char* name) -> std::optional<QString> {
      asked.append(QString::fromLatin1(name));
      auto it = env.constFind(QString::fromLatin1(name));
      if (it == env.constEnd()) return std::nullopt;
      return *it;
    };
    p.runtime_locale = [this] { return runtime; };
    p.default_locale = [this] { return locale; };
    return p;
  }
};

TEST(LanguageProbes, CollectsInOrderAndSkipsEmptyAnswers) {
  FakeSystem sys;
  sys.ui = "pl_PL";
  // LC_CTYPE is set but empty, so it is asked and adds no text. LANGUAGE holds "pl" to show that
  // it is not consulted.
  sys.env = {{"LANG", "de_DE.UTF-8"}, {"LC_CTYPE", ""}, {"LC_ALL", "en_US"}, {"LANGUAGE", "pl"}};
  sys.runtime = "de_DE";
  sys.locale = "";

  EXPECT_EQ(collect_language_probes(sys.probes()),
            (QStringList{"pl_PL", "en_US", "de_DE.UTF-8", "de_DE"}));
  // LC_ALL already has an answer here, yet the other two variables are still read: the probes add
  // up instead of stopping at the first hit.
  EXPECT_EQ(sys.asked, (QStringList{"LC_ALL", "LC_CTYPE", "LANG"}));
}

TEST(LanguageProbes, AFailingProbeOnlyLosesItsOwnText) {
  FakeSystem sys;
  sys.env = {{"LC_CTYPE", "C"}, {"LANG", "pl_PL.UTF-8"}};
  sys.locale = "en_US";
  LanguageProbes probes = sys.probes();
  probes.ui_language = []() -> std::optional<QString> { throw std::runtime_error("no such call"); };
  // The wrapper below needs its own copy of the old function, since assigning to probes.env
  // replaces it.
  auto env = probes.env;
  probes.env = [env](const char* name) -> std::optional<QString> {
    if (std::string(name) == "LC_ALL") throw std::runtime_error("unreadable");
    return env(name);
  };
  probes.runtime_locale = nullptr;  // a platform without this query

  const QStringList texts = collect_language_probes(probes);
  EXPECT_EQ(texts, (QStringList{"C", "pl_PL.UTF-8", "en_US"}));
  EXPECT_EQ(detect_language_from_probes(texts), "pl");
  EXPECT_TRUE(collect_language_probes(LanguageProbes{}).isEmpty());
}

// Sets or unsets environment variables for one test and puts the old values back.
class EnvGuard {
 public:
  void set(const char* name, const QByteArray& value) {
    remember(name);
    // The old value must be remembered before this call overwrites it.
    qputenv(name, value);
  }
  void unset(const char* name) {
    remember(name);
    qunsetenv(name);
  }
  ~EnvGuard() {
    for (auto it = saved_.cbegin(); it != saved_.cend(); ++it) {
      if (it.value()) {
        qputenv(it.key().constData(), *it.value());
      } else {
        qunsetenv(it.key().constData());
      }
    }
  }

 private:
  void remember(const char* name) {
    // Keeps the first value seen. The locale test sets LC_ALL three times, and a later call must
    // not store a test value as the original.
    if (saved_.contains(name)) return;
    // nullopt marks a variable that was not set, which the destructor unsets again instead of
    // leaving it set to empty.
    saved_.insert(name,
                  qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
  }
  QHash<QByteArray, std::optional<QByteArray>> saved_;
};

TEST(LanguageProbes, SystemProbesReadTheEnvironment) {
  EnvGuard env;
  env.unset("LC_ALL");
  env.set("LC_CTYPE", "");
  env.set("LANG", "pl_PL.UTF-8");
  // Tests for membership, not the whole list, because the other probes answer differently from
  // machine to machine.
  EXPECT_TRUE(collect_language_probes(system_language_probes()).contains("pl_PL.UTF-8"));
  EXPECT_EQ(detect_windows_lang(), "pl");
}

// The runtime probe must not leave the process in the user's locale: number parsing and
// formatting elsewhere in the program rely on the conventions in force.
TEST(LanguageProbes, RuntimeLocaleProbeRestoresTheLocale) {
  // setlocale with nullptr only queries. The result is copied because a later setlocale call may
  // overwrite the returned buffer.
  const std::string ctype_saved = std::setlocale(LC_CTYPE, nullptr);
  const std::string numeric_saved = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_CTYPE, "C");
  std::setlocale(LC_NUMERIC, "C");
#ifdef _WIN32
  // Windows' runtime takes the user's locale from the system, not from LC_ALL: only the restore
  // can be checked.
  EXPECT_TRUE(runtime_default_ctype_locale().has_value());
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  std::setlocale(LC_CTYPE, ctype_saved.c_str());
  std::setlocale(LC_NUMERIC, numeric_saved.c_str());
  return;
#endif
  {
    EnvGuard env;
    env.set("LC_ALL", "C");
    EXPECT_EQ(runtime_default_ctype_locale(), std::optional<QString>("C"));
    env.set("LC_ALL", "xx_NOWHERE.UTF-8");
    // A locale that cannot be selected gives no text, and the "C" set above must still be in force
    // afterwards.
    EXPECT_EQ(runtime_default_ctype_locale(), std::nullopt);
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");

    env.set("LC_ALL", "C.UTF-8");
    if (std::setlocale(LC_CTYPE, "") != nullptr) {  // the system has a C.UTF-8 locale
      // The condition above has itself switched LC_CTYPE, so it goes back to "C" first; otherwise
      // the check after the probe would not show that the probe restored it.
      std::setlocale(LC_CTYPE, "C");
      EXPECT_EQ(runtime_default_ctype_locale(), std::optional<QString>("C"));  // cut at '.'
      EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
      EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    }
  }
  std::setlocale(LC_CTYPE, ctype_saved.c_str());
  std::setlocale(LC_NUMERIC, numeric_saved.c_str());
}

TEST(LanguageProbes, WindowsLanguageIds) {
  EXPECT_EQ(locale_name_for_langid(0x0415), "pl_PL");
  EXPECT_EQ(locale_name_for_langid(0x0409), "en_US");
  // 0x0409 and 0x0809 share their low ten bits, so the whole id has to be compared to tell en_US
  // from en_GB.
  EXPECT_EQ(locale_name_for_langid(0x0809), "en_GB");
  EXPECT_EQ(locale_name_for_langid(0x0407), "de_DE");
  EXPECT_EQ(locale_name_for_langid(0x7fff), "");
  EXPECT_EQ(locale_name_for_langid(0), "");
}

TEST(LanguageChoice, Normalize) {
  // The match is exact: upper case, a leading blank or a region suffix falls back to "en", unlike
  // detection, which accepts "PL-pl".
  for (const char* code : {"en", "PL", "de", "", " pl", "pl_PL"}) {
    EXPECT_EQ(normalize_language_choice(code), "en") << code;
  }
  EXPECT_EQ(normalize_language_choice("pl"), "pl");
}

TEST(LanguageState, SwitchReportsOnlyRealChanges) {
  struct Case {
    const char* from;
    const char* to;
    bool changed;
    const char* after;
  };
  // The change is judged after normalizing: "en" to "PL" ends as "en" and reports false, while
  // "pl" to "de" also ends as "en" and reports true.
  const std::vector<Case> cases = {
      {"en", "pl", true, "pl"},  {"pl", "en", true, "en"},  {"en", "en", false, "en"},
      {"pl", "pl", false, "pl"}, {"en", "PL", false, "en"}, {"en", "de", false, "en"},
      {"pl", "PL", true, "en"},  {"pl", "de", true, "en"},
  };
  for (const Case& c : cases) {
    LanguageState state(c.from);
    EXPECT_EQ(state.set_language(c.to), c.changed) << c.from << " -> " << c.to;
    EXPECT_EQ(state.lang(), c.after) << c.from << " -> " << c.to;
  }
  EXPECT_EQ(LanguageState("PL").lang(), "en");
}

TEST(LanguageState, LooksUpInTheCurrentLanguage) {
  // A state made without a language starts in English.
  LanguageState state;
  EXPECT_EQ(state.tr("section_connection"), "Connection");
  state.set_language("pl");
  EXPECT_EQ(state.tr("section_connection"), u"Połączenie"_s);
  EXPECT_EQ(state.tr("no_such_key", "Default"), "Default");
}

}  // namespace
}  // namespace velmarin
