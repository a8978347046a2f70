// The rules of a verification without a board: which ids a send is read back by, how answers
// compare with what was sent, what an outage's read-back says was lost, and in which words.
#include "board/readback/readback_verify.h"

#include <gtest/gtest.h>

namespace velmarin {
namespace {

// The texts pass through QLatin1String, so keys and values given here must stay plain ASCII; a
// UTF-8 literal such as the Polish sentences below would arrive garbled.
ParamSet set_of(std::initializer_list<std::pair<const char*, const char*>> values) {
  ParamSet out;
  for (const auto& [key, text] : values) out.set(QLatin1String(key), QLatin1String(text));
  return out;
}

TEST(Verification, EachKeyIsReadBackByTheIdThatReportsIt) {
  // Seven keys give six ids, because pwmrev1 and dead1 travel in the same V answer and a shared id
  // must be asked for once. The expected list does not follow the order of the argument, so a
  // change in the order of requests shows up here.
  EXPECT_EQ(read_ids_for({"clip2", "kp1", "pwmrev1", "dead1", "fpid_div", "fpwm_khz", "kd1"}),
            (QList<char>{'~', 'Y', 'D', 'J', 'V', 'T'}));
  // An unknown key is dropped quietly: it yields neither an error nor a placeholder id.
  EXPECT_EQ(read_ids_for({"no_such_key"}), QList<char>{});
  EXPECT_EQ(read_id_for_key("pwmmax2"), 'Q');
}

TEST(Verification, AnswersAreSortedIntoVerifiedMismatchedAndUnanswered) {
  const ParamSet sent = set_of({{"kp1", "450"}, {"ki1", "40"}, {"kd1", "1200"}, {"lim1", "30"}});
  // One key for each outcome: kp1 differs, ki1 and kd1 agree, and lim1 was sent but has no answer.
  // ks1 was answered without being sent, so it must appear in none of the three lists.
  const ParamSet answered = set_of({{"kp1", "400"}, {"ki1", "40"}, {"kd1", "1200"}, {"ks1", "9"}});
  const VerifyResult r = compare_with_board(sent, answered);
  EXPECT_EQ(r.verified, (QStringList{"ki1", "kd1"}));
  EXPECT_EQ(r.mismatched, (QList<VerifyMismatch>{{"kp1", "450", "400"}}));
  EXPECT_EQ(r.unanswered, QStringList{"lim1"});
  EXPECT_FALSE(r.clean());

  // A default Verification is worded as a safe apply. The text puts contradicted values before
  // unanswered ones, and the last argument says that the board answered at all.
  Verification v;
  EXPECT_EQ(verification_text("en", v, r, true),
            "APPLIED SAFE \u2014 kp1: sent 450, board holds 400; not verified (no answer): lim1");
  EXPECT_EQ(verification_text("pl", v, r, true),
            "APPLIED SAFE \u2014 kp1: wysłano 450, płytka ma 400; niezweryfikowane (brak "
            "odpowiedzi): lim1");
  // Comparing a set with itself leaves nothing mismatched or unanswered, which is what earns the
  // plain "verified on the board" wording.
  v.kind = Verification::Kind::kFullApply;
  EXPECT_EQ(verification_text("en", v, compare_with_board(sent, sent), true),
            "APPLIED (full params) \u2014 verified on the board");
}

TEST(Verification, AnEepromSaveIsWordedByWhatTheBoardSaidAfterIt) {
  Verification v;
  v.kind = Verification::Kind::kSave;
  const ParamSet applied = set_of({{"kp1", "450"}});
  struct Case {
    const char* name;
    ParamSet sent, answered;
    // Kept apart from the answered set, because an empty comparison alone cannot tell a silent
    // board from one that answered when nothing was waiting to be checked.
    bool any_answer;
    QString text;
  };
  // With nothing applied, the sent set is empty and the fpid_div answer merely proves that the
  // board is alive. The silent case also has no matching values, but any_answer is false, so the
  // text must claim nothing.
  const std::vector<Case> cases = {
      {"still holds what was applied", applied, applied, true,
       "EEPROM save (sav) sent \u2014 afterwards the board still holds the applied values (kp1); "
       "the EEPROM itself cannot be read back"},
      {"nothing applied since the last save",
       {},
       set_of({{"fpid_div", "4"}}),
       true,
       "EEPROM save (sav) sent \u2014 the board answered after it; nothing was applied since the "
       "last save (the EEPROM itself cannot be read back)"},
      {"holds something else", applied, set_of({{"kp1", "400"}}), true,
       "EEPROM save (sav) sent \u2014 not as applied: kp1: sent 450, board holds 400"},
      {"silent",
       applied,
       {},
       false,
       "EEPROM save (sav) sent \u2014 the board did not answer afterwards: not verified"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(verification_text("en", v, compare_with_board(c.sent, c.answered), c.any_answer),
              c.text)
        << c.name;
  }
  // Edits left out of the save are listed after the verdict: invalid ones with their reason, valid
  // ones by name. The checks below look at the end or a part of the text, since its beginning
  // depends on what the board answered.
  v.unsent_invalid = {{"param_not_int", {{"key", "ki1"}}}};
  v.unsent_valid = {"kp1", "kd2"};
  EXPECT_TRUE(verification_text("en", v, compare_with_board({}, {}), true)
                  .endsWith(" \u2014 pending edits NOT sent (invalid): ki1: not an int; the board "
                            "stores the values it already holds. Also not sent: kp1, kd2."));
  EXPECT_TRUE(verification_text("pl", v, compare_with_board({}, {}), true)
                  .contains("(błędne): ki1: to nie jest liczba całkowita; płytka"));
}

TEST(Verification, LostChangesAreCountedInEachLanguage) {
  // Three values were applied and ki1 comes back as 41, just as applied, so two changes are lost:
  // kp1 fell from 450 to 400 and kd1 from 1300 to 1200.
  const ParamSet applied = set_of({{"kp1", "450"}, {"ki1", "41"}, {"kd1", "1300"}});
  const ParamSet answered = set_of({{"kp1", "400"}, {"ki1", "41"}, {"kd1", "1200"}});
  const QList<LostChange> lost = lost_changes(applied, answered);
  EXPECT_EQ(lost, (QList<LostChange>{{"kp1", "450", "400"}, {"kd1", "1300", "1200"}}));
  EXPECT_EQ(lost_changes_text("en", "Board 1", lost.mid(0, 1)),
            "Board 1 restarted and lost 1 unsaved change: kp1 450 \u2192 400");
  EXPECT_EQ(lost_changes_text("en", "Board 1", lost),
            "Board 1 restarted and lost 2 unsaved changes: kp1 450 \u2192 400, kd1 1300 \u2192 "
            "1200");
  // Polish needs three plural forms, and the last digit alone does not choose between them: 2 and
  // 22 take "niezapisane zmiany", while 5 and also 12 take "niezapisanych zmian". The entries are
  // identical because the count is what matters here.
  const QList<LostChange> five(5, LostChange{"kp1", "1", "2"});
  const QList<LostChange> twelve(12, LostChange{"kp1", "1", "2"});
  const QList<LostChange> twenty_two(22, LostChange{"kp1", "1", "2"});
  EXPECT_TRUE(lost_changes_text("pl", "Płytka 1", lost.mid(0, 1))
                  .startsWith("Płytka 1 uruchomiła się ponownie i utraciła 1 niezapisaną "
                              "zmianę: kp1 450"));
  EXPECT_TRUE(lost_changes_text("pl", "Board 1", lost).contains("utraciła 2 niezapisane zmiany:"));
  EXPECT_TRUE(lost_changes_text("pl", "B", five).contains("utraciła 5 niezapisanych zmian:"));
  EXPECT_TRUE(lost_changes_text("pl", "B", twelve).contains("utraciła 12 niezapisanych zmian:"));
  EXPECT_TRUE(lost_changes_text("pl", "B", twenty_two).contains("utraciła 22 niezapisane zmiany:"));
  EXPECT_TRUE(lost_changes(applied, {}).isEmpty()) << "no answer is no evidence";
}

// What the answers make of the baseline and of the record of applied, unsaved values.
TEST(Verification, AnswersMoveTheBaselineOnlyToWhatTheBoardReports) {
  // A complete answer means a value for every key in kParamKeys. Filling the set from that list
  // keeps the no-baseline case complete when a parameter is added.
  ParamSet full;
  for (const QString& key : kParamKeys) full.set(key, QStringLiteral("5"));
  ParamSet full_with_kp = full;
  full_with_kp.set(QStringLiteral("kp1"), QStringLiteral("450"));
  const ParamSet base = set_of({{"kp1", "400"}, {"ki1", "40"}, {"lim1", "30"}});
  struct Case {
    const char* name;
    Verification::Kind kind;
    ParamSet sent, answered;
    bool any_answer;
    // Empty means the board has not been read back yet. A partial answer must then leave it empty,
    // since a baseline holding just some keys would pass for a full picture of the board.
    std::optional<ParamSet> baseline;
    // Values applied earlier but not yet saved. They survive a later apply and an unanswered save,
    // and an answered save clears them even when, like ki1 here, they were not part of what was
    // sent.
    ParamSet applied_before;
    std::optional<ParamSet> want_baseline;
    // Keys whose baseline value really changed. In the first case ki1 is answered with 40, which
    // the baseline already holds, so kp1 alone is listed and alone counts as applied. Without an
    // old baseline, a complete answer lists every key.
    QStringList want_moved;
    ParamSet want_applied;
    bool want_saved;
  };
  const std::vector<Case> cases = {
      {"an answer equal to what was sent moves the baseline and counts as applied",
       Verification::Kind::kSafeApply,
       set_of({{"kp1", "450"}, {"ki1", "40"}}),
       set_of({{"kp1", "450"}, {"ki1", "40"}}),
       true,
       base,
       {},
       set_of({{"kp1", "450"}, {"ki1", "40"}, {"lim1", "30"}}),
       {"kp1"},
       set_of({{"kp1", "450"}}),
       false},
      {"a contradicting answer is what the board holds",
       Verification::Kind::kSafeApply,
       set_of({{"kp1", "450"}}),
       set_of({{"kp1", "420"}}),
       true,
       base,
       {},
       set_of({{"kp1", "420"}, {"ki1", "40"}, {"lim1", "30"}}),
       {"kp1"},
       set_of({{"kp1", "420"}}),
       false},
      {"no answer keeps the old baseline, so the edit stays pending",
       Verification::Kind::kFullApply,
       set_of({{"kp1", "450"}, {"lim1", "31"}}),
       set_of({{"kp1", "450"}}),
       true,
       base,
       set_of({{"ki1", "41"}}),
       set_of({{"kp1", "450"}, {"ki1", "40"}, {"lim1", "30"}}),
       {"kp1"},
       set_of({{"ki1", "41"}, {"kp1", "450"}}),
       false},
      {"without a baseline only a complete answer makes one",
       Verification::Kind::kFullApply,
       full_with_kp,
       full_with_kp,
       true,
       std::nullopt,
       {},
       full_with_kp,
       full_with_kp.keys(),
       full_with_kp,
       false},
      {"without a baseline a partial answer moves nothing",
       Verification::Kind::kSafeApply,
       set_of({{"kp1", "450"}}),
       set_of({{"kp1", "450"}}),
       true,
       std::nullopt,
       {},
       std::nullopt,
       {},
       set_of({{"kp1", "450"}}),
       false},
      {"an answered save leaves nothing applied and unsaved",
       Verification::Kind::kSave,
       set_of({{"kp1", "450"}}),
       set_of({{"kp1", "450"}}),
       true,
       base,
       set_of({{"ki1", "41"}}),
       set_of({{"kp1", "450"}, {"ki1", "40"}, {"lim1", "30"}}),
       {"kp1"},
       {},
       true},
      {"an unanswered save stores nothing",
       Verification::Kind::kSave,
       set_of({{"kp1", "450"}}),
       {},
       false,
       base,
       set_of({{"ki1", "41"}}),
       base,
       {},
       set_of({{"ki1", "41"}}),
       false},
  };
  for (const Case& c : cases) {
    Verification v;
    v.kind = c.kind;
    v.sent = c.sent;
    const VerifiedValues out =
        take_verified(v, c.answered, c.any_answer, c.baseline, c.applied_before);
    // The four results are checked together because they must agree: a key that moves the baseline
    // during an apply also has to become applied and unsaved, or the save reminder would miss it.
    EXPECT_EQ(out.baseline, c.want_baseline) << c.name;
    EXPECT_EQ(out.moved, c.want_moved) << c.name;
    EXPECT_EQ(out.applied_unsaved, c.want_applied) << c.name;
    EXPECT_EQ(out.saved, c.want_saved) << c.name;
  }
}

}  // namespace
}  // namespace velmarin
