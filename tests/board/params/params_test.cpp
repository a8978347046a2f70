/*
 * Checks how text typed into the parameter fields becomes checked numbers, problem messages and
 * board frames. A text is first read as an integer, then held against its field's range, and then
 * pairs of fields are held against the dependency rules. A text that fails one of the first two
 * steps drops its key from the result, while a broken rule leaves both keys in. The same faults
 * are seen from two sides: collect_params gives an ordered list for the apply state,
 * invalid_fields a map from field to reason for marking entries.
 */
#include "board/params/params.h"

#include <gtest/gtest.h>

#include "board/params/wire.h"
#include "common/int_text.h"

namespace velmarin {
namespace {

// Numbers too large for long long are clamped, not wrapped: twenty nines give kMax, and with a
// minus -kMax, one above the type's minimum. They stay numbers, so a later range check can report
// them as out of range instead of as not an int.
TEST(IntText, ReadsLikeAPlainIntegerAndNeverOverflows) {
  constexpr long long kMax = std::numeric_limits<long long>::max();
  const std::vector<std::pair<QString, std::optional<long long>>> cases = {
      {"0", 0},
      {" 12 ", 12},
      {"+7", 7},
      {"007", 7},
      {"-5", -5},
      {"-0", 0},
      {"\t42\n", 42},
      // Only ASCII digits: what the editor's commit could read differently is refused here.
      {"1_000", std::nullopt},
      {"\u0661\u0662", std::nullopt},  // Arabic-Indic digits
      {"\uff11\uff12", std::nullopt},  // full-width digits
      {"99999999999999999999", kMax},
      {"-99999999999999999999", -kMax},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"5.0", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
      {"+", std::nullopt},
      {"--1", std::nullopt},
      {"1 2", std::nullopt},
      {"_1", std::nullopt},
      {"1_", std::nullopt},
      {"1__0", std::nullopt},
      {"abc", std::nullopt},
      {"\u00b2", std::nullopt},  // a superscript two is not a decimal digit
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_int_text(text), expected) << text;
}

struct CollectCase {
  const char* name;
  std::vector<std::pair<QString, QString>> edits;  // key -> text (fpid_div means v_div1)
  QStringList errors;
  std::vector<std::pair<QString, QString>> present;  // key -> normalised text
  QStringList absent;
};

TEST(CollectParams, Table) {
  // In the case with both kinds of fault, pwmmax2 is edited first and kp1 last, yet the kp1 error
  // leads the list: the order of typing does not matter. There clip1 40 < lim1 50 and pwmrev2 9 >
  // pwmmax2 5 break one rule each.
  const std::vector<CollectCase> cases = {
      {"defaults are clean", {}, {}, {{"kp1", "0"}, {"fpwm_khz", "31"}, {"fpid_div", "1"}}, {}},
      {"spaces, sign and leading zeros are normalised",
       {{"kp1", " 12 "}, {"ki1", "+7"}, {"kd1", "007"}},
       {},
       {{"kp1", "12"}, {"ki1", "7"}, {"kd1", "7"}},
       {}},
      {"a decimal is not an int", {{"kp1", "5.0"}}, {"kp1: not an int"}, {}, {"kp1"}},
      {"gain beyond a word", {{"kp1", "70000"}}, {"kp1: out of range 0..65535"}, {}, {"kp1"}},
      {"huge numbers are out of range, not an overflow",
       {{"kd2", "99999999999999999999"}, {"dead1", "-99999999999999999999"}},
       {"kd2: out of range 0..65535", "dead1: out of range 0..255"},
       {},
       {"kd2", "dead1"}},
      {"dependency keeps both keys",
       {{"pwmmin1", "200"}, {"pwmmax1", "100"}},
       {"dependency: pwmmin1 > pwmmax1"},
       {{"pwmmin1", "200"}, {"pwmmax1", "100"}},
       {}},
      {"range errors first, then dependencies in rule order",
       {{"pwmmax2", "5"},
        {"pwmrev2", "9"},
        {"lim1", "50"},
        {"clip1", "40"},
        {"fpid_div", "x"},
        {"kp1", "70000"}},
       {"kp1: out of range 0..65535", "fpid_div: not an int", "dependency: clip1 < lim1",
        "dependency: pwmrev2 > pwmmax2"},
       {{"lim1", "50"}},
       {"kp1", "fpid_div"}},
      {"a dependency with a missing key is not tested",
       {{"pwmmin1", "200"}, {"pwmmax1", "abc"}},
       {"pwmmax1: not an int"},
       {{"pwmmin1", "200"}},
       {"pwmmax1"}},
      {"fpwm 80 passes validation", {{"fpwm_khz", "80"}}, {}, {{"fpwm_khz", "80"}}, {}},
      {"fpwm and divider bounds",
       {{"fpwm_khz", "101"}, {"fpid_div", "0"}},
       {"fpwm_khz: out of range 1..100", "fpid_div: out of range 1..10"},
       {},
       {"fpwm_khz", "fpid_div"}},
  };
  for (const auto& c : cases) {
    ParamFields fields;
    for (const auto& [key, text] : c.edits) fields.field(key)->set(text);
    const Collected got = collect_params(fields);
    EXPECT_EQ(got.errors, c.errors) << c.name;
    for (const auto& [key, text] : c.present)
      EXPECT_EQ(got.params.value(key), text) << c.name << " " << key;
    for (const QString& key : c.absent)
      EXPECT_FALSE(got.params.contains(key)) << c.name << " " << key;
    // A key is either collected or listed as absent, 22 in total, so a case must name each key it
    // expects to lose. With kp1 and fpid_div refused, 20 + 2 = 22; an unexpected loss breaks the
    // sum.
    EXPECT_EQ(got.params.keys().size() + c.absent.size(), 22) << c.name;
  }
}

// Each dependency rule alone: broken by one step over the line, kept at the line itself.
TEST(CollectParams, DependencyRules) {
  struct Rule {
    const char* lhs;
    const char* rhs;
    bool lhs_above;  // the rule breaks when lhs > rhs (else when lhs < rhs)
    const char* text;
  };
  const std::vector<Rule> rules = {
      {"pwmmin1", "pwmmax1", true, "pwmmin1 > pwmmax1"},
      {"pwmrev1", "pwmmax1", true, "pwmrev1 > pwmmax1"},
      {"clip1", "lim1", false, "clip1 < lim1"},
      {"dead1", "clip1", true, "dead1 > clip1"},
      {"pwmmin2", "pwmmax2", true, "pwmmin2 > pwmmax2"},
      {"pwmrev2", "pwmmax2", true, "pwmrev2 > pwmmax2"},
      {"clip2", "lim2", false, "clip2 < lim2"},
      {"dead2", "clip2", true, "dead2 > clip2"},
  };
  for (const Rule& r : rules) {
    for (const bool broken : {true, false}) {
      ParamFields fields;
      // Everything else well inside every rule, so only this rule can fire.
      for (const char* key : {"pwmmax1", "pwmmax2", "clip1", "clip2"})
        fields.field(key)->set("200");
      // This write and the one to lhs must follow the 200s above, which would otherwise overwrite
      // them. For dead1 > clip1, clip1 goes from 200 down to 100 here.
      fields.field(r.rhs)->set("100");
      // One step past the line depends on the rule's direction: pwmmin1 101 against pwmmax1 100
      // breaks a > rule, clip1 99 against lim1 100 breaks a < rule. Equal values, 100 and 100,
      // keep both kinds.
      const int at_line = 100, over = r.lhs_above ? 101 : 99;
      fields.field(r.lhs)->set(QString::number(broken ? over : at_line));
      const Collected got = collect_params(fields);
      const QStringList expected =
          broken ? QStringList{QStringLiteral("dependency: ") + r.text} : QStringList{};
      EXPECT_EQ(got.errors, expected) << r.text << (broken ? " broken" : " kept");
      // A broken rule removes no key, because both values are valid on their own.
      EXPECT_EQ(got.params.keys().size(), 22) << r.text;
    }
  }
}

// The divider has two fields, and v_div1 is the one collected. v_div2 is given text that is no
// number, yet no error appears and fpid_div comes out as the 4 set in v_div1.
TEST(CollectParams, DividerMirrorIsNotValidated) {
  ParamFields fields;
  fields.v_div2.set("garbage");
  EXPECT_TRUE(collect_params(fields).errors.isEmpty());
  fields.v_div1.set("4");
  EXPECT_EQ(collect_params(fields).params.value("fpid_div"), "4");
}

// The entries to mark: a field's own fault wins over a broken rule, both fields of a broken rule
// are named, a rule over an invalid field is not reported, and the divider mirror shows the
// divider's fault.
TEST(InvalidFields, NameEachFaultyFieldWithItsReason) {
  ParamFields fields;
  EXPECT_TRUE(invalid_fields(fields).isEmpty()) << "the defaults are valid";

  fields.v_kp1.set("12x");
  fields.v_ki2.set("70000");
  fields.v_pwmmax1.set("10");
  fields.v_pwmmin1.set("20");  // breaks pwmmin1 > pwmmax1
  fields.v_pwmrev2.set("300");
  fields.v_pwmmax2.set("5");  // rule pwmrev2 > pwmmax2 cannot be judged: pwmrev2 is invalid
  fields.v_div1.set("0");
  // The map is keyed by the addresses of members of `fields`, so it is of use only while that
  // object lives. Comparing whole maps also catches surplus marks: pwmmax2 must not appear, since
  // its 5 is valid and its rule is not judged.
  const QHash<const ObservableText*, QString> got = invalid_fields(fields);
  const QHash<const ObservableText*, QString> expected = {
      {&fields.v_kp1, "kp1: not an int"},
      {&fields.v_ki2, "ki2: out of range 0..65535"},
      {&fields.v_pwmmin1, "dependency: pwmmin1 > pwmmax1"},
      {&fields.v_pwmmax1, "dependency: pwmmin1 > pwmmax1"},
      {&fields.v_pwmrev2, "pwmrev2: out of range 0..255"},
      {&fields.v_div1, "fpid_div: out of range 1..10"},
      {&fields.v_div2, "fpid_div: out of range 1..10"},
  };
  EXPECT_EQ(got, expected);
  // The same faults, in the words the apply state reports.
  const QStringList errors = collect_params(fields).errors;
  // Looping over a QHash yields its values, not its keys. The seven marked fields have five
  // distinct reasons, as the broken rule and the divider mark two fields each.
  for (const QString& reason : got) {
    EXPECT_TRUE(errors.contains(reason)) << reason.toStdString();
  }
}

// The same faults on a Polish screen; the logs and the apply state keep the English words.
TEST(InvalidFields, ReasonsInPolish) {
  ParamFields fields;
  fields.v_kp1.set("12x");
  fields.v_ki2.set("70000");
  fields.v_pwmmax1.set("10");
  fields.v_pwmmin1.set("20");
  const QHash<const ObservableText*, QString> got = invalid_fields(fields, "pl");
  EXPECT_EQ(got.value(&fields.v_kp1), "kp1: to nie jest liczba całkowita");
  EXPECT_EQ(got.value(&fields.v_ki2), "ki2: poza zakresem 0..65535");
  EXPECT_EQ(got.value(&fields.v_pwmmax1), "błąd zależności: pwmmin1 > pwmmax1");
  const Collected collected = collect_params(fields);
  // The problems are put into words per language on demand, while errors is English whatever the
  // screen shows. Both lists keep the same order, with the dependency last.
  EXPECT_EQ(problem_texts(collected.problems, "pl"),
            (QStringList{"kp1: to nie jest liczba całkowita", "ki2: poza zakresem 0..65535",
                         "błąd zależności: pwmmin1 > pwmmax1"}));
  EXPECT_EQ(collected.errors, (QStringList{"kp1: not an int", "ki2: out of range 0..65535",
                                           "dependency: pwmmin1 > pwmmax1"}));
}

TEST(ReadIntField, MessagesInBothLanguages) {
  ObservableText field;
  struct Case {
    QString text;
    // Empty when the text must be refused with a FieldError; the two messages below are then
    // filled in.
    std::optional<int> value;
    QString english;
    QString polish;
  };
  // The message depends on whether the text reads as an integer: 80 and the twenty nines do and
  // get the range, abc and the empty text do not and are asked for a whole number. The limits 1
  // and 60 come from the call, not from the 1..100 that collect_params applies to fpwm_khz.
  const std::vector<Case> cases = {
      {" 31 ", 31, "", ""},
      {"80", std::nullopt, "Fpwm (kHz): range 1..60", "Fpwm (kHz): zakres 1..60"},
      {"abc", std::nullopt, "Fpwm (kHz): enter a whole number 1..60",
       "Fpwm (kHz): wpisz liczbę całkowitą 1..60"},
      {"", std::nullopt, "Fpwm (kHz): enter a whole number 1..60",
       "Fpwm (kHz): wpisz liczbę całkowitą 1..60"},
      {"99999999999999999999", std::nullopt, "Fpwm (kHz): range 1..60", "Fpwm (kHz): zakres 1..60"},
  };
  for (const Case& c : cases) {
    field.set(c.text);
    try {
      // A wrong outcome fails on either path. If a text that should be refused is read, the result
      // is compared with -1, which lies outside 1..60; if a good text throws, its message is
      // compared with an empty string below.
      EXPECT_EQ(read_int_field(field, "Fpwm (kHz)", 1, 60), c.value.value_or(-1)) << c.text;
      EXPECT_TRUE(c.english.isEmpty()) << c.text;
    } catch (const FieldError& e) {
      EXPECT_EQ(e.problem().text("en"), c.english) << c.text;
      EXPECT_EQ(e.problem().text("pl"), c.polish) << c.text;
    }
  }
}

TEST(Wire, Encodings) {
  auto hex = [](const QByteArray& b) { return b.toHex(' ').toUpper(); };
  // A word travels high byte first between [ and ]: 700 is 0x02BC, so 02 comes before BC. Values
  // beyond a word are clamped, 70000 to FFFF and -5 to 0000.
  EXPECT_EQ(hex(wire::word_frame('A', 700)), "5B 41 02 BC 5D");
  EXPECT_EQ(hex(wire::word_frame('D', 70000)), "5B 44 FF FF 5D");
  EXPECT_EQ(hex(wire::word_frame('D', -5)), "5B 44 00 00 5D");
  // Bytes are cut to their low eight bits, not clamped: 261 is 0x105 and leaves 05, -1 leaves FF.
  // A range check therefore has to come before this encoding.
  EXPECT_EQ(hex(wire::byte_pair_frame('P', 261, -1)), "5B 50 05 FF 5D");
  EXPECT_EQ(wire::read_request('A'), QByteArray("[rdA]"));
  EXPECT_EQ(wire::save_command(), QByteArray("[sav]"));
  EXPECT_EQ(wire::enable_command(), QByteArray("[ena]"));
  // The result matches the high four bits of the byte, 3, and not the low four, 5.
  EXPECT_EQ(wire::divider_from_answer(0x35), 3);
  EXPECT_EQ(QByteArray(wire::kReadbackIds).size(), 16);
}

}  // namespace
}  // namespace velmarin
