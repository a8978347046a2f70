/*
 * Drives AllBoardsIni over a set of three boards and checks what saving and loading one INI file
 * does to field values, change flags, status text, apply logs and error messages. The tests share
 * a fixture that owns the boards, a scripted prompter standing in for the dialogs, and a temporary
 * folder. Most checks work by snapshot: the boards are flattened to text with board_state, a save
 * or load runs, and the texts are compared. The last three entries of a snapshot are flags and
 * status rather than values, so tests cut them off or overwrite them where a load is expected to
 * change them.
 */
#include "profiles/all_boards_ini.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "board/board_set.h"
#include "support/baseline.h"
#include "support/board_fixture.h"
#include "support/line_ends.h"
#include "support/log_lines.h"
#include "support/qt_wait.h"
#include "support/scripted_prompter.h"
#include "support/temp_logs.h"

namespace velmarin {
namespace {

// A file that cannot be opened yields a marker text instead of empty bytes, so a comparison can
// tell a missing file from an empty one.
QByteArray read_file(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The ASSERT needs a void function and leaves only this helper: if the open fails, the failure is
// recorded but the calling test runs on. Without the Text flag the bytes reach the disk unchanged,
// and the file is closed when f goes out of scope.
void write_file(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Everything a profile load may write on one board, plus what it must leave alone, as text.
QStringList board_state(BoardController& b) {
  // Entries are added in a fixed order and number, so two snapshots can be compared position by
  // position.
  QStringList out;
  out << b.var_com_num.get() << b.var_mode.get();
  for (ObservableText* f : b.params().all()) out << f->get();
  ModeSettings& m = b.mode_settings();
  out << QString::number(m.var_manual_t1.get()) << QString::number(m.var_manual_t2.get())
      << m.v_sine_freq_hz.get() << m.v_sine_amp1.get() << m.v_sine_amp2.get()
      << QString::number(m.var_motion_range1.get()) << QString::number(m.var_motion_range2.get())
      << m.v_sine_center1.get() << m.v_sine_center2.get() << m.v_sine_phase2_deg.get();
  // These three must stay last and in this order: ui_dirty, ini_loaded_pending, status. Tests
  // reach them as size() - 3, size() - 2 and last(), and drop them with mid(0, size() - 3). A new
  // value belongs above this line.
  out << QString::number(b.changes().ui_dirty())
      << QString::number(b.changes().ini_loaded_pending()) << b.var_profile_status().get();
  return out;
}

// Gives each test its own boards, prompter and folder. Board indexes start at 0 here while the
// file and the messages count from 1, so board(1) is Board2.
class AllBoardsIniTest : public ::testing::Test {
 protected:
  // Two separate loops: all boards have their baseline before the first one is settled. The round
  // trip test relies on that baseline when it expects baseline=yes in the log.
  void SetUp() override {
    for (int i = 0; i < set_.size(); ++i) test::inject_baseline(set_.board(i));
    for (int i = 0; i < set_.size(); ++i) test::settle_board(set_.board(i), 0);
  }
  BoardController& board(int i) { return set_.board(i); }
  QString path(const QString& name) const { return dir_.filePath(name); }
  // Element i is the snapshot of board i. The texts are copies, so later edits to the boards do
  // not alter them.
  std::vector<QStringList> all_states() {
    std::vector<QStringList> out;
    for (int i = 0; i < set_.size(); ++i) out.push_back(board_state(board(i)));
    return out;
  }
  QStringList apply_log(int i) { return test::apply_log_messages(set_.board(i)); }
  // Distinct values in every field the file carries, derived from `seed`.
  void fill_board(BoardController& b, int seed) {
    // The mode and the two manual targets are not filled, because a load does not bring them back
    // and a round trip could not restore them.
    b.var_com_num.set(QString::number(seed));
    // Numbers start at seed * 100 + 1, so seed 1 gives 101, 102 and so on. The skipped mirror uses
    // up no number. From seed 3 on they exceed 255, so limits and clips do not keep the number set
    // here; compare with a snapshot, not with the seed.
    int n = seed * 100;
    {
      // Written as a bulk writer writes, so the clip rule holds limits and clips to bytes as it
      // will when the file is loaded.
      ChangeTracker::Suppress quiet(b.changes());
      for (ObservableText* f : b.params().all()) {
        // The divider mirror is no field of its own: it shows v_div1.
        if (!b.params().is_divider_mirror(f)) f->set(QString::number(++n));
      }
    }
    ModeSettings& m = b.mode_settings();
    m.v_sine_freq_hz.set(QStringLiteral("0.%1").arg(seed));
    m.v_sine_amp1.set(QString::number(seed + 1));
    m.v_sine_amp2.set(QString::number(seed + 2));
    m.v_sine_center1.set(QString::number(seed + 3));
    m.v_sine_center2.set(QString::number(seed + 4));
    m.v_sine_phase2_deg.set(QString::number(seed + 5));
    m.var_motion_range1.set(seed + 6);
    m.var_motion_range2.set(seed + 7);
  }

  // Members are built in this order and destroyed in reverse. The prompter must come before set_,
  // which takes its address, and both before ini_, which is built from them.
  test::TempLogs logs_;
  test::ScriptedPrompter prompter_;
  // Starts in English, which the expected messages assume until a test switches to "pl".
  BoardSet set_{&prompter_, "en"};
  AllBoardsIni ini_{set_, prompter_, "Velmarin", "2.0.0"};
  QTemporaryDir dir_;
};

TEST_F(AllBoardsIniTest, SavedFileOfOneBoardMatchesTheHandWrittenOne) {
  BoardController& b = board(1);
  b.var_com_num.set(" 12 ");
  b.var_mode.set("Sine");
  ParamFields& p = b.params();
  p.v_fpwm_khz.set("25");
  // Eleven values per motor, in the order motor_fields returns the fields. The loop below indexes
  // all three lists up to 10, so they must change length together. motor_fields takes the motor
  // number, 1 or 2, not an index.
  const QStringList m1 = {"400", "40", "1200", "1", "50", "200", "180", "40", "80", "2", "4"};
  const QStringList m2 = {"420", "30", "1100", "2", "45", "210", "190", "35", "90", "3", "4"};
  for (int i = 0; i < 11; ++i) {
    p.motor_fields(1)[i]->set(m1[i]);
    p.motor_fields(2)[i]->set(m2[i]);
  }
  ModeSettings& m = b.mode_settings();
  m.var_manual_t1.set(300);
  m.var_manual_t2.set(700);
  m.v_sine_freq_hz.set("0.75");
  m.v_sine_amp1.set("150");
  m.v_sine_amp2.set("120");
  m.v_sine_center1.set("500");
  m.v_sine_center2.set("530");
  m.v_sine_phase2_deg.set("");
  m.var_motion_range1.set(40);
  m.var_motion_range2.set(60);
  // Flags are raised on two boards so the checks after the save can tell them apart: the saved
  // board loses ui_dirty but keeps eeprom_dirty, and board 0 keeps its edit.
  board(0).changes().note_edited();
  b.changes().note_partly_sent();

  // The BoardList restricts the save to Board2; without that argument, as in the round trip test,
  // all boards are written.
  ASSERT_TRUE(ini_.save_all_profiles_to(path("two.ini"), BoardList{&b}));
  EXPECT_EQ(test::lf_lines(read_file(path("two.ini"))),
            read_file(QStringLiteral(VELMARIN_TEST_DATA_DIR "/board2_only.ini")));
  EXPECT_TRUE(prompter_.asked.empty());
  EXPECT_FALSE(b.changes().ui_dirty());
  EXPECT_TRUE(b.changes().eeprom_dirty()) << "an INI file is no EEPROM save";
  EXPECT_TRUE(board(0).changes().ui_dirty()) << "Board 1 was not saved";
  // The status and the log line carry the bare file name, although the save was given a full path.
  EXPECT_EQ(b.var_profile_status().get(), "Profile: Saved: two.ini");
  EXPECT_EQ(board(0).var_profile_status().get(), "Profile: \u2014");
  EXPECT_EQ(apply_log(1).last(), "INI_SAVE path=two.ini");
}

TEST_F(AllBoardsIniTest, RoundTripBringsEveryFieldOfEveryBoardBack) {
  for (int i = 0; i < 3; ++i) fill_board(board(i), i + 1);
  // Taken before the second filling, this is the state that the load has to bring back.
  const std::vector<QStringList> saved = all_states();
  ASSERT_TRUE(ini_.save_all_profiles_to(path("all.ini")));

  const IniParseResult doc = parse_ini(read_file(path("all.ini")));
  ASSERT_TRUE(doc.document);
  QStringList names;
  // Sections are collected in document order, so the comparison below checks their order as well
  // as their names: Meta first, then four sections for each board.
  for (const IniSection& s : doc.document->sections()) names << s.name();
  EXPECT_EQ(names,
            (QStringList{"Meta", "Board1.Board", "Board1.Motor1", "Board1.Motor2", "Board1.Modes",
                         "Board2.Board", "Board2.Motor1", "Board2.Motor2", "Board2.Modes",
                         "Board3.Board", "Board3.Motor1", "Board3.Motor2", "Board3.Modes"}));

  // Seeds 7 to 9 replace 1 to 3 before the load. A field the load missed would keep the later
  // value: the first board's COM number would read 7 instead of 1.
  for (int i = 0; i < 3; ++i) fill_board(board(i), i + 7);
  ASSERT_TRUE(ini_.load_all_profiles_from(path("all.ini")));
  for (int i = 0; i < 3; ++i) {
    QStringList expected = saved[i];
    // What a load changes besides the values: the board is marked as loaded from the file.
    expected[expected.size() - 3] = "1";
    expected[expected.size() - 2] = "1";
    expected.last() = "Profile: Loaded: all.ini";
    EXPECT_EQ(board_state(board(i)), expected) << i;
    EXPECT_EQ(apply_log(i).last(), "INI_LOAD path=all.ini baseline=yes");
  }
  EXPECT_TRUE(prompter_.asked.empty());
}

TEST_F(AllBoardsIniTest, AFileForOneBoardMarksEveryBoardAndLeavesTheOthersValues) {
  // Mixes accepted and refused input. LIMIT in capitals still reaches the limit field, clip 30
  // lies below limit 90, and 50.0 and 2% cannot be read for their fields.
  write_file(path("one.ini"),
             "[Board1.Motor1]\nkp = 12\nLIMIT = 90\nclip = 30\n"
             "[Board1.Modes]\nlast_mode = Sine\nmanual_t1 = 5\nmanual_t2 = 6\n"
             "motion_range1 = 50.0\nmotion_range2 = 70\n"
             "[Board1.Board]\ncom_number = 9\nfpwm_khz = 2%\n");
  // 33 differs from the 50.0 in the file, so the check below can tell a refused value from one
  // that was rounded and accepted.
  board(0).mode_settings().var_motion_range1.set(33);
  const QStringList before2 = board_state(board(1));
  const QStringList before3 = board_state(board(2));
  ASSERT_TRUE(ini_.load_all_profiles_from(path("one.ini")));

  ParamFields& p = board(0).params();
  EXPECT_EQ(p.v_kp1.get(), "12");
  EXPECT_EQ(p.v_lim1.get(), "90");
  EXPECT_EQ(p.v_clip1.get(), "90") << "a clip below its limit is raised to the limit";
  EXPECT_EQ(p.v_fpwm_khz.get(), "31") << "an unreadable value keeps the field's text";
  EXPECT_EQ(board(0).var_com_num.get(), "9");
  EXPECT_EQ(board(0).var_mode.get(), "Monitor") << "the mode is not loaded";
  EXPECT_EQ(board(0).mode_settings().var_manual_t1.get(), 512);
  EXPECT_EQ(board(0).mode_settings().var_manual_t2.get(), 512);
  EXPECT_EQ(board(0).mode_settings().var_motion_range1.get(), 33) << "50.0 is not a whole number";
  EXPECT_EQ(board(0).mode_settings().var_motion_range2.get(), 70);

  for (auto [i, before] : {std::pair{1, before2}, {2, before3}}) {
    QStringList after = board_state(board(i));
    // Only the values must be unchanged. The flags and the status are cut off here and checked on
    // their own, since the load marks boards that the file does not mention.
    EXPECT_EQ(after.mid(0, after.size() - 3), before.mid(0, before.size() - 3)) << i;
    EXPECT_TRUE(board(i).changes().ui_dirty());
    EXPECT_TRUE(board(i).changes().ini_loaded_pending());
    EXPECT_EQ(board(i).var_profile_status().get(), "Profile: Loaded: one.ini");
  }
}

// A board has one divider: both Motor sections carry it, whatever motor 2's cell holds, and a
// file with two different ones (saved before motor 2's cell became a mirror) loads Motor1's.
TEST_F(AllBoardsIniTest, TheBoardsOneDividerIsSavedInBothSectionsAndLoadedIntoBothCells) {
  ParamFields& p = board(0).params();
  p.v_div1.set("4");
  p.v_div2.set("3");  // not the board's divider, however it got there
  ASSERT_TRUE(ini_.save_all_profiles_to(path("div.ini"), BoardList{&board(0)}));
  const IniParseResult doc = parse_ini(read_file(path("div.ini")));
  ASSERT_TRUE(doc.document);
  for (const char* section : {"Board1.Motor1", "Board1.Motor2"}) {
    // section() may return null, so this stops the test before the pointer is used. Comparing with
    // an optional below makes an absent key fail as well, instead of passing for some text.
    ASSERT_NE(doc.document->section(section), nullptr) << section;
    EXPECT_EQ(doc.document->section(section)->value("pid_div"), std::optional<QString>("4"))
        << section;
  }

  struct Case {
    const char* name;
    QByteArray file;
    QString divider;
  };
  // The cases run in order on the same board, and the last depends on the one before it: its file
  // has no pid_div, so the 6 loaded by the second case must still be there.
  const std::vector<Case> cases = {
      {"two dividers: Motor1's", "[Board1.Motor1]\npid_div = 5\n[Board1.Motor2]\npid_div = 3\n",
       "5"},
      {"only Motor2's", "[Board1.Motor2]\npid_div = 6\n", "6"},
      {"none: the divider stays", "[Board1.Motor1]\nkp = 1\n", "6"},
  };
  for (const Case& c : cases) {
    write_file(path("load.ini"), c.file);
    ASSERT_TRUE(ini_.load_all_profiles_from(path("load.ini"))) << c.name;
    EXPECT_EQ(p.v_div1.get(), c.divider) << c.name;
    EXPECT_EQ(p.v_div2.get(), c.divider) << c.name;
  }
}

TEST_F(AllBoardsIniTest, EmptyFileChangesNoValueButMarksEveryBoard) {
  write_file(path("empty.ini"), "");
  const std::vector<QStringList> before = all_states();
  ASSERT_TRUE(ini_.load_all_profiles_from(path("empty.ini")));
  for (int i = 0; i < 3; ++i) {
    const QStringList after = board_state(board(i));
    // The load counts even though it brings no values, so the three trailing entries change and
    // are left out of the comparison.
    EXPECT_EQ(after.mid(0, after.size() - 3), before[i].mid(0, before[i].size() - 3));
    EXPECT_TRUE(board(i).changes().ini_loaded_pending());
  }
}

TEST_F(AllBoardsIniTest, AFileThatCannotBeReadOrParsedChangesNothing) {
  write_file(path("first_line_key.ini"), "kp = 5\n[Board1.Motor1]\nkp = 6\n");
  write_file(path("repeated_key.ini"), "[Board1.Motor1]\nkp = 5\n[Board2.Motor1]\nkp=1\nKP=2\n");
  write_file(path("repeated_section.ini"), "[Board1.Motor1]\nkp = 5\n[Board1.Motor1]\n");
  // Byte B3 can only continue a UTF-8 sequence. After a plain P it has no lead byte, so the text
  // is not valid UTF-8.
  write_file(path("latin1.ini"), "[Board1.Board]\nname = P\xB3ytka\n");
  // One byte more than the limit, the smallest size that must be refused.
  write_file(path("huge.ini"), QByteArray(AllBoardsIni::kMaxFileBytes + 1, '\n'));
  QDir(dir_.path()).mkdir("folder.ini");
#ifndef _WIN32
  // Opening a pipe for reading waits for a writer: the load must not.
  ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.ini")).constData(), 0600), 0);
#endif
  QByteArray sections;
  // S0 to S1000 makes 1001 sections, one above the limit. The names all differ, so the repeated
  // section rule cannot be what rejects the file.
  for (int i = 0; i < 1001; ++i) sections += "[S" + QByteArray::number(i) + "]\n";
  write_file(path("many_sections.ini"), sections);
  // Shown in an entry as zeros, sent by Apply as 401.
  write_file(path("long_value.ini"), "[Board1.Motor1]\nkp = " + QByteArray(32767, '0') + "401\n");
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {
      {"first_line_key.ini", "line 1: key 'kp' before the first section header"},
      {"repeated_key.ini", "line 5: key 'KP' occurs twice in section [Board2.Motor1]"},
      {"repeated_section.ini", "line 3: section [Board1.Motor1] occurs twice"},
      {"latin1.ini", "not UTF-8"},
      {"huge.ini", "larger than"},
      {"folder.ini", "folder.ini is not a regular file (a folder"},
#ifndef _WIN32
      {"pipe.ini", "pipe.ini is not a regular file"},
#endif
      {"many_sections.ini", "the file has more than 1000 sections"},
      {"long_value.ini",
       "the value of 'kp' in section [Board1.Motor1] is longer than 20 characters"},
      {"missing.ini", ""},
  };
  // Taken once and compared after every case, flags and status included, so a refused load may not
  // even mark a board as loaded.
  const std::vector<QStringList> before = all_states();
  for (const auto& c : cases) {
    // Cleared for each case, so a size of 1 means exactly one message for this file.
    prompter_.clear();
    EXPECT_FALSE(ini_.load_all_profiles_from(path(c.file))) << c.file;
    ASSERT_EQ(prompter_.asked.size(), 1u) << c.file;
    EXPECT_EQ(prompter_.asked[0].kind, "error");
    EXPECT_EQ(prompter_.asked[0].title, "INI");
    EXPECT_TRUE(prompter_.asked[0].text.startsWith("Could not load the INI file: "));
    EXPECT_TRUE(prompter_.asked[0].text.contains(QString::fromUtf8(c.reason)))
        << prompter_.asked[0].text.toStdString();
    EXPECT_EQ(all_states(), before) << c.file;
  }
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(apply_log(i).join('\n').contains("INI_LOAD"));

  // Switched only after the English cases are done. The loop below loads three of the same files
  // again and expects the same reasons in Polish.
  set_.language().set_language("pl");
  for (const auto& [file, reason] :
       {std::pair("long_value.ini", "wartość 'kp' w sekcji [Board1.Motor1] jest dłuższa niż 20"),
        std::pair("many_sections.ini", "plik ma więcej niż 1000 sekcji"),
        std::pair("huge.ini", "plik jest większy niż")}) {
    prompter_.clear();
    EXPECT_FALSE(ini_.load_all_profiles_from(path(file)));
    ASSERT_EQ(prompter_.asked.size(), 1u);
    EXPECT_TRUE(
        prompter_.asked[0].text.startsWith(QString::fromUtf8("Nie udało się wczytać pliku INI: ")));
    EXPECT_TRUE(prompter_.asked[0].text.contains(QString::fromUtf8(reason)))
        << prompter_.asked[0].text.toStdString();
  }
}

TEST_F(AllBoardsIniTest, AFailedSaveLeavesTheOldFileFlagsAndStatusAlone) {
  write_file(path("keep.ini"), "old contents\n");
  board(2).changes().note_edited();
  // One unreadable value on the third board makes the whole save fail, and the message names its
  // key. The checks below show that the file already on disk is not touched.
  board(2).mode_settings().v_sine_amp1.set("50%");
  EXPECT_FALSE(ini_.save_all_profiles_to(path("keep.ini")));
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0].kind, "error");
  EXPECT_EQ(prompter_.asked[0].title, "INI");
  EXPECT_TRUE(prompter_.asked[0].text.startsWith("Could not save the INI file: "));
  EXPECT_TRUE(prompter_.asked[0].text.contains("sine_amp1"));
  EXPECT_EQ(read_file(path("keep.ini")), "old contents\n");
  EXPECT_TRUE(board(2).changes().ui_dirty());
  EXPECT_EQ(board(2).var_profile_status().get(), "Profile: \u2014");
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"keep.ini"}) << "no leftovers";

  // With the value readable again, the missing folder is the only reason left for the next save to
  // fail. The last save then succeeds with the same boards.
  board(2).mode_settings().v_sine_amp1.set("50");
  prompter_.clear();
  set_.language().set_language("pl");
  EXPECT_FALSE(ini_.save_all_profiles_to(path("no/such/folder/x.ini")));
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_TRUE(
      prompter_.asked[0].text.startsWith(QString::fromUtf8("Nie udało się zapisać pliku INI: ")));
  EXPECT_TRUE(board(2).changes().ui_dirty());

  EXPECT_TRUE(ini_.save_all_profiles_to(path("keep.ini")));
  EXPECT_TRUE(test::lf_lines(read_file(path("keep.ini"))).startsWith("[Meta]\n"));
}

TEST_F(AllBoardsIniTest, PromptsProposeTheFileAndCancellingDoesNothing) {
  board(0).changes().note_edited();
  // No file name has been scripted yet, so the dialog counts as cancelled: the save returns false
  // and the edit stays marked.
  EXPECT_FALSE(ini_.save_all_profiles_prompt());
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0].kind, "save");
  EXPECT_EQ(prompter_.asked[0].title, "Save INI (all Arduino)");
  // The directory entry of the dialog holds the proposed file name, not just a folder.
  EXPECT_EQ(prompter_.file_dialogs[0].directory, "Velmarin.ini");
  EXPECT_EQ(prompter_.file_dialogs[0].filter, "INI files (*.ini);;All files (*.*)");
  EXPECT_EQ(prompter_.file_dialogs[0].default_suffix, "ini");
  EXPECT_TRUE(board(0).changes().ui_dirty());

  // The result is not looked at here; that the cancelled load did nothing is seen from
  // ini_loaded_pending on board 1 below.
  ini_.load_all_profiles_prompt();
  EXPECT_EQ(prompter_.asked.back().kind, "open");
  EXPECT_EQ(prompter_.asked.back().title, "Load INI (all Arduino)");
  EXPECT_EQ(prompter_.file_dialogs.back().filter, "INI files (*.ini);;All files (*.*)");
  EXPECT_FALSE(board(1).changes().ini_loaded_pending());

  // The language has to change before the mode is set, because var_mode holds the text as the
  // selector shows it in the current language.
  set_.language().set_language("pl");
  board(0).var_mode.set(QString::fromUtf8("Trójkąt"));  // as the Polish selector shows it
  prompter_.file_names = {path("chosen.ini")};
  EXPECT_TRUE(ini_.save_all_profiles_prompt());
  EXPECT_EQ(prompter_.asked.back().title, "Zapisz INI (wszystkie Arduino)");
  EXPECT_EQ(prompter_.file_dialogs.back().filter, "Pliki INI (*.ini);;Wszystkie pliki (*.*)");
  // The file holds the mode's English name, whatever the window's language.
  const QByteArray saved = test::lf_lines(read_file(path("chosen.ini")));
  EXPECT_TRUE(saved.contains("[Board1.Modes]\nlast_mode = Triangle\n")) << saved.constData();
  EXPECT_TRUE(saved.contains("[Board2.Modes]\nlast_mode = Monitor\n"));
  // The file just saved is loaded back through the dialog. Board 1 had no pending load after the
  // cancelled attempt, so the flag checked below comes from this one.
  prompter_.file_names = {path("chosen.ini")};
  ini_.load_all_profiles_prompt();
  EXPECT_EQ(prompter_.asked.back().title, "Wczytaj INI (wszystkie Arduino)");
  EXPECT_TRUE(board(1).changes().ini_loaded_pending());
}

}  // namespace
}  // namespace velmarin
