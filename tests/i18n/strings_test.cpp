/*
 * Checks the table of interface texts and the two steps that turn a key into a finished text: tr
 * picks an entry by language and key, with fallbacks, and fill then replaces its {name}
 * placeholders. kExpectedKeys is the reference shared by the table tests; it fixes the keys and
 * their order and drives the loops that compare English with Polish. Adding, removing or moving a
 * key in the table therefore needs the same change in that list, and a new total where its size is
 * asserted. The remaining tests pin exact texts and the rules for missing keys, languages and
 * values.
 */
#include "i18n/strings.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include <optional>

namespace velmarin {
namespace {

using namespace Qt::StringLiterals;

// Every key the user interface looks up, grouped as the table groups them.
const QStringList kExpectedKeys = {
    "menu_help",
    "menu_manual",
    "menu_quick_start",
    "menu_tuning_checklist",
    "menu_disclaimer",
    "menu_firmware",
    "manual_title",
    "quick_start_title",
    "tuning_checklist_title",
    "disclaimer_title",
    "btn_close",
    "section_connection",
    "section_plots",
    "section_mode",
    "section_actions",
    "section_profiles",
    "btn_connect",
    "btn_disconnect",
    "btn_plots_tab",
    "btn_plots_window",
    "tip_plots_restore",
    "plots_preview_hint",
    "lbl_mode",
    "btn_apply",
    "btn_enable",
    "btn_save_eeprom",
    "btn_save_ini_all",
    "btn_load_ini_all",
    "btn_copy_m1_m2",
    "btn_copy_m2_m1",
    "btn_copy_board_to",
    "lbl_step",
    "hdr_param",
    "hdr_motor1",
    "hdr_motor2",
    "btn_tune_reset_m1",
    "btn_tune_restore_m1",
    "btn_tune_reset_m2",
    "btn_tune_restore_m2",
    "a11y_param",
    "a11y_decrease",
    "a11y_restore",
    "a11y_increase",
    "tuning_caption_offline",
    "tuning_caption_reading",
    "tuning_caption_read_first",
    "tuning_caption_same",
    "tuning_caption_ready",
    "tuning_caption_invalid",
    "marker_cut_out",
    "marker_no_answer",
    "marker_connect_error",
    "marker_moving",
    "marker_pending",
    "marker_unsaved",
    "badge_offline",
    "badge_reading",
    "badge_read_first",
    "badge_same",
    "badge_safe_one",
    "badge_safe_few",
    "badge_safe_many",
    "badge_risky",
    "badge_invalid",
    "btn_read_back",
    "tt_read_back",
    "read_back_title",
    "read_back_offline",
    "foot_serial",
    "read_back_discard",
    "note_clip_raised",
    "popup_series_title",
    "popup_series_target",
    "popup_series_feedback",
    "popup_series_pwm",
    "tt_com_num",
    "tt_connect",
    "tt_disconnect",
    "tt_plots_tab",
    "tt_plots_window",
    "tt_mode_combo",
    "tt_enable",
    "tt_save_eeprom",
    "tt_save_ini",
    "tt_load_ini",
    "tt_copy_m1m2",
    "tt_copy_m2m1",
    "tt_copy_board_to",
    "tt_step_multiplier",
    "tt_tune_reset_motor",
    "tt_tune_restore_motor",
    "tt_arrow_dec",
    "tt_arrow_inc",
    "tt_reset_param",
    "tt_fpwm",
    "tt_fpid_div",
    "tt_kp",
    "tt_ki",
    "tt_kd",
    "tt_ks",
    "tt_pwm_min",
    "tt_pwm_max",
    "tt_pwm_rev",
    "tt_limits",
    "tt_clip",
    "tt_deadzone",
    "tt_manual_center",
    "tt_manual_set_feedback",
    "tt_sine_set_centers",
    "tt_sine_stop",
    "label_com_hash",
    "conn_idle",
    "conn_connected",
    "conn_disconnected",
    "legend_target",
    "legend_feedback",
    "legend_pwm",
    "popup_plots_title",
    "popup_plots_info",
    "btn_hide_embedded",
    "btn_show_embedded",
    "btn_step_test",
    "step_title",
    "step_window_title",
    "step_lbl_motor",
    "step_motor1",
    "step_motor2",
    "step_lbl_size",
    "step_lbl_hold",
    "step_lbl_direction",
    "step_dir_up",
    "step_dir_down",
    "step_btn_run",
    "step_btn_stop",
    "step_lbl_sweep",
    "step_btn_sweep",
    "step_col_show",
    "step_col_run",
    "step_col_time",
    "step_col_motor",
    "step_col_params",
    "step_col_edge",
    "step_col_rise",
    "step_col_dead",
    "step_col_overshoot",
    "step_col_settling",
    "step_col_steady",
    "step_col_peak_pwm",
    "step_col_saturation",
    "step_col_oscillation",
    "step_col_result",
    "step_edge_step",
    "step_edge_back",
    "step_result_done",
    "step_result_best",
    "step_aborted",
    "step_running",
    "step_refuse_running",
    "step_refuse_not_connected",
    "step_refuse_baseline",
    "step_refuse_pending",
    "step_refuse_cut_out",
    "step_refuse_manual",
    "step_refuse_no_feedback",
    "step_refuse_window",
    "step_abort_stop",
    "step_abort_link",
    "step_abort_cut_out",
    "step_abort_mode",
    "step_abort_closed",
    "step_abort_runaway",
    "step_abort_refused",
    "step_sweep_bad_values",
    "step_sweep_confirm",
    "step_sweep_cancelled",
    "step_sweep_done",
    "step_sweep_aborted_restored",
    "step_sweep_restore_failed",
    "step_compare",
    "step_compare_none",
    "step_compare_hint",
    "step_log_failed",
    "mode_monitor",
    "mode_manual",
    "mode_sine",
    "mode_triangle_soon",
    "mode_square_soon",
    "mode_motion_soon",
    "mode_udp_soon",
    "mode_monitor_desc",
    "mode_manual_desc",
    "mode_sine_desc",
    "mode_triangle_desc",
    "mode_square_desc",
    "mode_motion_desc",
    "mode_udp_desc",
    "tip_manual_rate",
    "section_manual_target",
    "lbl_motor1_target",
    "lbl_motor2_target",
    "btn_center_512",
    "btn_set_feedback",
    "btn_sine_set_centers",
    "btn_sine_stop",
    "popup_need_connect_title",
    "popup_need_connect_msg",
    "apply_title",
    "validation_title",
    "apply_need_readback",
    "apply_blocked_no_connection",
    "apply_other_boards_title",
    "apply_other_boards_msg",
    "apply_blocked_state",
    "apply_tx_drop",
    "conn_hint_busy",
    "conn_hint_access",
    "conn_hint_missing",
    "conn_hint_not_serial",
    "conn_ports_present",
    "conn_ports_none",
    "conn_port_in_this_program",
    "conn_no_answer",
    "btn_stop_all",
    "tt_stop_all",
    "stop_all_board",
    "stop_all_nothing",
    "mode_holding",
    "btn_start_motion",
    "tt_start_motion",
    "cut_out_motor",
    "cmd_not_sent_title",
    "cmd_not_sent_msg",
    "apply_risky_title",
    "apply_risky_msg",
    "apply_risky_confirm_title",
    "apply_risky_confirm_msg",
    "apply_tt_ready_safe",
    "apply_tt_ready_risky",
    "apply_tt_blocked",
    "eeprom_saved_board",
    "verify_progress",
    "verify_ok",
    "verify_problems",
    "verify_mismatch",
    "verify_no_answer",
    "sav_sent",
    "sav_verified",
    "sav_answered",
    "sav_problems",
    "sav_no_answer",
    "sav_invalid_not_sent",
    "sav_also_not_sent",
    "board_lost_changes_one",
    "board_lost_changes_few",
    "board_lost_changes_many",
    "copy_dest_all",
    "menu_copy_board_n",
    "copy_overwrite_title",
    "copy_overwrite_msg",
    "copy_done_to",
    "copy_done_none",
    "ini_save_all_title",
    "ini_not_regular_file",
    "ini_too_many_sections",
    "ini_too_many_keys",
    "ini_value_too_long",
    "logs_not_written",
    "unsaved_changes_title",
    "unsaved_changes_msg",
    "unsaved_hdr_board",
    "unsaved_hdr_ui",
    "unsaved_hdr_eeprom",
    "yes",
    "btn_save_eeprom_selected",
    "btn_save_ini_selected",
    "btn_save_both_selected",
    "btn_close_no_save",
    "btn_cancel",
    "save_title",
    "save_no_board_selected",
    "eeprom_save_done",
    "ini_save_done",
    "save_both_done",
    "close_anyway_title",
    "close_anyway_msg",
    "eeprom_review_title",
    "eeprom_review_intro",
    "eeprom_review_nothing",
    "eeprom_review_risky",
    "eeprom_review_not_connected",
    "eeprom_review_no_baseline",
    "eeprom_review_invalid",
    "eeprom_review_question",
    "eeprom_review_moved",
    "udp_status_not_started",
    "udp_status_opening",
    "udp_status_listening",
    "udp_status_last_pair",
    "udp_status_no_pair",
    "udp_status_last_ignored",
    "udp_port_in_use",
    "udp_bad_address",
    "udp_bind_failed",
    "udp_config_unreadable",
    "udp_config_bad_json",
    "udp_config_not_object",
    "udp_config_too_large",
    "udp_enabled_not_bool",
    "udp_bad_port",
    "udp_bad_format",
    "udp_fields_missing",
    "udp_bad_fields",
    "udp_board_not_listed",
    "udp_off_disabled",
    "udp_ignored_empty",
    "udp_ignored_too_large",
    "udp_ignored_missing_field",
    "udp_ignored_not_number",
    "com_enter_number",
    "com_out_of_range",
    "board_name_n",
    "conn_open_failed",
    "conn_io_error",
    "conn_link_closed",
    "status_connected",
    "status_disconnected",
    "ini_load_all_title",
    "ini_file_filter",
    "ini_save_failed",
    "ini_load_failed",
    "ini_too_large",
    "ini_loaded_status",
    "ini_saved_status",
    "param_not_int",
    "param_out_of_range",
    "param_dependency",
    "field_not_int",
    "field_out_of_range",
    "chart_motor1",
    "chart_motor2",
    "gen_title_sine",
    "gen_title_triangle",
    "gen_title_square",
    "gen_title_motion",
    "gen_freq",
    "gen_amp_m1",
    "gen_amp_m2",
    "gen_range_m1",
    "gen_range_m2",
    "gen_center_m1",
    "gen_center_m2",
    "gen_phase_m2",
    "gen_safety_note",
    "fw_source_override",
    "fw_source_bundled",
    "fw_detected",
    "fw_override_invalid",
    "fw_open_folder",
    "fw_export",
    "fw_download",
    "fw_notice",
    "fw_exported",
    "fw_export_failed",
    "fw_zip_missing",
    "fw_download_title",
    "fw_zip_filter",
    "fw_saved",
    "fw_save_failed",
};

// Collects the names between braces as a set, so order and repeats are lost: "{n}/{n}" gives just
// "n". That lets a translation move a placeholder or use it twice and still compare equal. Names
// made of anything but lower-case letters a to z are not matched, so "{}" or "{a1}" would go
// unnoticed here.
QSet<QString> placeholders(const QString& text) {
  // Static, so the pattern is compiled once and not again for each text the loops pass in.
  static const QRegularExpression pattern(QStringLiteral(R"(\{([a-z]+)\})"));
  QSet<QString> names;
  // Group 1 is the name without its braces, the form in which the sets of permitted names are
  // written.
  for (const auto& match : pattern.globalMatch(text)) names.insert(match.captured(1));
  return names;
}

TEST(StringTable, BothLanguagesHoldExactlyTheExpectedKeys) {
  // Guards the list itself: a key deleted from both the list and the table would still compare
  // equal below. The number has to change with each key added or removed, and being an ASSERT it
  // ends this test at once if it is wrong.
  ASSERT_EQ(kExpectedKeys.size(), 368);
  EXPECT_EQ(string_keys(), kExpectedKeys);  // also the order

  const auto& table = strings_table();
  // Compared as a whole set, so a third language fails here just as a missing one does. Adding a
  // language means extending this set and the loop below.
  EXPECT_EQ(QSet<QString>(table.keyBegin(), table.keyEnd()),
            (QSet<QString>{QStringLiteral("en"), QStringLiteral("pl")}));
  // Sets ignore order, which is enough for the per-language check; the order is covered by the
  // string_keys() comparison above.
  const QSet<QString> expected(kExpectedKeys.begin(), kExpectedKeys.end());
  for (const QString& lang : {QStringLiteral("en"), QStringLiteral("pl")}) {
    const auto& texts = table[lang];
    // A key lacking in Polish has to be caught here, since a lookup through tr would quietly show
    // the English text instead. Comparing whole sets also catches a key that exists in one
    // language but is not in the list.
    EXPECT_EQ(QSet<QString>(texts.keyBegin(), texts.keyEnd()), expected) << lang.toStdString();
  }
}

TEST(StringTable, TextsAreFilledAndAgreeAcrossLanguages) {
  // The names a text may use. Comparing the two languages cannot reveal a misspelling made in
  // both, such as {bord} for {board}; a fixed list can. A new placeholder name must be added here
  // or to the set below.
  const QSet<QString> known = {
      "address", "age",     "baud",   "board",  "boards", "changes", "com",      "command",
      "fail",    "field",   "fields", "file",   "format", "held",    "hi",       "holder",
      "items",   "key",     "keys",   "left",   "lo",     "mode",    "n",        "ok",
      "op",      "pair",    "param",  "path",   "port",   "ports",   "problems", "reason",
      "right",   "section", "sent",   "source", "state",  "total",   "what"};
  // A second permitted set; a name passes if it is in either one. "lo" and "hi" appear in both, so
  // removing them from one set changes nothing.
  const QSet<QString> step_test = {"motor", "from", "to", "end",     "lo",     "hi",   "values",
                                   "kp",    "a",    "b",  "changed", "better", "worse"};
  const auto& en = strings_table()[QStringLiteral("en")];
  const auto& pl = strings_table()[QStringLiteral("pl")];
  for (const QString& key : kExpectedKeys) {
    // Adds the key to the message of each failure in this round of the loop, as most checks below
    // do not print it themselves.
    SCOPED_TRACE(key.toStdString());
    // value() gives an empty text for a key that is not there, so a missing entry shows up as a
    // failed emptiness check and the loop carries on with the next key.
    const QString english = en.value(key);
    const QString polish = pl.value(key);
    // Trimmed first, so a text made of blanks or line breaks alone counts as empty too.
    EXPECT_FALSE(english.trimmed().isEmpty());
    EXPECT_FALSE(polish.trimmed().isEmpty());
    // A lost or misspelt placeholder would leave raw braces on screen in one language only.
    EXPECT_EQ(placeholders(polish), placeholders(english));
    // Checking the English names covers the Polish ones as well, because the comparison above has
    // already reported any difference between the two sets.
    for (const QString& name : placeholders(english))
      EXPECT_TRUE(known.contains(name) || step_test.contains(name)) << name.toStdString();
    // Both languages must break into the same number of lines. The English "unsaved_changes_msg"
    // holds one line break, for example, so its Polish text must hold exactly one.
    EXPECT_EQ(polish.count(u'\n'), english.count(u'\n'));
    // Looks for a backslash followed by the letter n, two characters that would appear on screen
    // as they are instead of breaking the line.
    EXPECT_FALSE(english.contains(QStringLiteral("\\n")));
  }
}

// A Polish entry that reads as its English one is usually an English sentence left untranslated.
// These are the same in both languages on purpose: names users know in English (see the
// conventions at the top of the table), the series names, and texts made of placeholders,
// numbers and units only.
TEST(StringTable, PolishDiffersFromEnglishUnlessTheSameOnPurpose) {
  // The list works in both directions. A key outside it must differ between the languages, and a
  // key inside it must read the same, so an entry whose Polish text is later changed has to be
  // taken out of the list.
  const QSet<QString> same_on_purpose = {
      // Words users know in English (the table's conventions).
      "menu_help", "menu_manual", "menu_disclaimer", "disclaimer_title", "mode_monitor",
      "label_com_hash",
      // The mode's name as users know it; ExactTexts pins it.
      "mode_udp_soon",
      // "Start" is a Polish word too; the Polish texts ask the user to press "Start".
      "btn_start_motion",
      // The series names.
      "popup_series_target", "popup_series_feedback", "popup_series_pwm", "legend_target",
      "legend_feedback", "legend_pwm",
      // Placeholders only.
      "verify_problems"};
  const auto& en = strings_table()[QStringLiteral("en")];
  const auto& pl = strings_table()[QStringLiteral("pl")];
  for (const QString& key : kExpectedKeys) {
    const bool same = en.value(key) == pl.value(key);
    // Compares two truth values, so a failure may mean either an untranslated text or a listed key
    // that now differs; the key and the Polish text printed below tell which.
    EXPECT_EQ(same, same_on_purpose.contains(key))
        << key.toStdString() << ": " << pl.value(key).toStdString();
  }
}

// Where an English button text says M1 or M2, the Polish one must say S1 or S2.
TEST(StringTable, PolishMotorButtonsNameTheMotorS) {
  const auto& en = strings_table()[QStringLiteral("en")];
  const auto& pl = strings_table()[QStringLiteral("pl")];
  int checked = 0;
  for (const QString& key : kExpectedKeys) {
    if (!key.startsWith(QStringLiteral("btn_"))) continue;
    // Each motor is checked by itself, so "Copy M1 → M2" counts twice: its Polish text must
    // contain both S1 and S2 and neither M1 nor M2.
    for (const char* motor : {"1", "2"}) {
      // The decision rests on the English text, not on the key, so a button whose key ends in
      // "_m1" but whose text does not mention M1 is passed over.
      if (!en.value(key).contains(QStringLiteral("M") + QLatin1StringView(motor))) continue;
      ++checked;
      EXPECT_TRUE(pl.value(key).contains(QStringLiteral("S") + QLatin1StringView(motor)))
          << key.toStdString();
      // Finding S1 is not enough, because a half-translated text with both S1 and M1 would pass
      // the check above.
      EXPECT_FALSE(pl.value(key).contains(QStringLiteral("M") + QLatin1StringView(motor)))
          << key.toStdString();
    }
  }
  // Keeps the test from passing without testing anything: if the key prefix or the English wording
  // changed, the loop could skip every button and report no failure. The count is of key and motor
  // pairs, not of buttons.
  EXPECT_GE(checked, 6);
}

TEST(StringTable, ExactTexts) {
  struct Case {
    const char* lang;
    const char* key;
    QString text;
  };
  // These are the entries as stored, with placeholders unfilled, so a name such as {baud} is part
  // of the pinned text. Rewording one of these entries in the table means changing it here as
  // well.
  const std::vector<Case> cases = {
      {"en", "conn_connected", u"{board}: CONNECTED COM{com} @ {baud}"_s},
      {"pl", "conn_connected", u"{board}: POŁĄCZONO COM{com} @ {baud}"_s},
      {"en", "badge_safe_one", u"1 safe change ready"_s},
      {"pl", "badge_safe_few", u"{n} bezpieczne zmiany gotowe"_s},
      {"en", "badge_risky", u"Risky change: hold SHIFT"_s},
      {"en", "apply_blocked_state", u"Apply blocked: {state} — {reason}"_s},
      {"pl", "apply_blocked_state", u"Zastosuj zablokowane: {state} — {reason}"_s},
      {"en", "mode_manual", u"Manual"_s},
      {"pl", "mode_manual", u"Ręczny"_s},
      {"pl", "mode_udp_soon", u"UDP pass-through"_s},
      {"pl", "menu_help", u"Help"_s},
      {"pl", "btn_tune_reset_m1", u"Reset tuningu do 0 (S1)"_s},
      {"pl", "btn_copy_board_to", u"Kopiuj tę płytkę do…"_s},
      {"en", "btn_copy_m1_m2", u"Copy M1 → M2"_s},
      {"pl", "save_both_done", u"Zapis zakończony. INI: OK. EEPROM OK: {ok}, błędy: {fail}."_s},
      {"pl", "yes", u"TAK"_s},
      {"en", "unsaved_changes_msg",
       u"Unsaved changes detected (UI and/or EEPROM).\nChoose boards and action:"_s},
      {"en", "apply_risky_msg",
       u"Risky changes detected (e.g. fpwm/divider/pwmrev/Ks).\n\nFor safety:\n"
       u" • run Apply only for SAFE changes, or\n"
       u" • hold SHIFT and click Apply to perform full Apply (risky)."_s},
      {"en", "tt_kp",
       u"Proportional gain (Kp).\nRange: 0–65535\nUnit: raw\n"
       u"Higher = stronger response; too high can cause oscillations."_s},
  };
  for (const Case& c : cases) {
    // Reads the table directly instead of going through tr, so a missing Polish entry shows as
    // empty text and is not hidden by the English fallback.
    EXPECT_EQ(strings_table()[QString::fromLatin1(c.lang)].value(QString::fromLatin1(c.key)),
              c.text)
        << c.lang << " " << c.key;
  }
  // The Polish risky warning names the button by the label the user sees.
  EXPECT_EQ(strings_table()[QStringLiteral("pl")]
                .value(QStringLiteral("apply_risky_msg"))
                .count(u"„Wyślij do Arduino”"_s),
            2);
}

TEST(Lookup, Rules) {
  struct Case {
    const char* name;
    QString lang;
    QString key;
    // An optional, because no default and an empty default differ: for "no_such_key" the first
    // gives the key itself, the second gives empty text.
    std::optional<QString> default_text;
    QString expected;
  };
  // The cases fix the order of choice: the text in the wanted language, then the English one, then
  // the default, then the key. The language code is lower-cased here, so "PL" gives Polish,
  // whereas normalize_language_choice("PL") gives "en".
  const std::vector<Case> cases = {
      {"Polish text", "pl", "btn_connect", std::nullopt, u"Połącz"_s},
      {"language code is lower-cased", "PL", "btn_connect", std::nullopt, u"Połącz"_s},
      {"empty language is English", "", "btn_connect", std::nullopt, "Connect"},
      {"language without a table is English", "de", "btn_connect", std::nullopt, "Connect"},
      {"default ignored for a known key", "pl", "yes", "YES?", "TAK"},
      {"placeholders stay unfilled", "en", "conn_idle", std::nullopt, "{board}: idle"},
      {"unknown key gives the default", "pl", "no_such_key", "Fallback", "Fallback"},
      {"unknown key gives an empty default", "pl", "no_such_key", "", ""},
      {"unknown key without default gives the key", "de", "no_such_key", std::nullopt,
       "no_such_key"},
      {"empty key gives the default", "pl", "", "Fallback", "Fallback"},
      {"empty key without default gives empty text", "pl", "", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tr(c.lang, c.key, c.default_text), c.expected) << c.name;
  }
}

TEST(Lookup, KeyMissingFromTheChosenLanguageFallsBackToEnglish) {
  // A small table made by hand, because the real one must hold the same keys in both languages and
  // so cannot show a key that is missing from one of them.
  const StringTable table = {
      {"en", {{"a", "A en"}, {"b", "B en"}}},
      {"pl", {{"a", "A pl"}}},
  };
  EXPECT_EQ(tr_in(table, "pl", "a"), "A pl");
  // "b" has no Polish text, and the English one wins over the default passed in. A default is used
  // when English lacks the key too.
  EXPECT_EQ(tr_in(table, "pl", "b", "default"), "B en");
  EXPECT_EQ(tr_in(table, "xx", "a"), "A en");
  // With no tables at all, not even English, the lookup must still end at the default.
  EXPECT_EQ(tr_in(StringTable{}, "pl", "a", "default"), "default");
}

TEST(Fill, Placeholders) {
  struct Case {
    const char* name;
    QString text;
    QString expected;
  };
  // Filling is a single pass over the text. In "{{n}}" the first brace starts no name, so it is
  // kept and the inner {n} becomes 7, giving "{7}": doubling a brace does not escape it. A name
  // without a value stays as written, as {state} does.
  const std::vector<Case> cases = {
      {"all names", "{board}: CONNECTED COM{com} @ {baud}", "Board 1: CONNECTED COM3 @ 500000"},
      {"unknown name stays", "{board} {state}", "Board 1 {state}"},
      {"repeated name", "{n}/{n}", "7/7"},
      {"value with braces is not substituted again", "[{reason}]", "[{n} {board}]"},
      {"stray braces stay", "a { b } c {", "a { b } c {"},
      {"doubled opening brace", "{{n}}", "{7}"},
      {"empty name", "{}", "{}"},
      {"no placeholder", "plain", "plain"},
      {"empty text", "", ""},
  };
  for (const Case& c : cases) {
    // The value holding braces comes first, so substituting name by name would expand it.
    EXPECT_EQ(fill(c.text, {{"reason", "{n} {board}"},
                            {"board", "Board 1"},
                            {"com", "3"},
                            {"baud", "500000"},
                            {"n", "7"}}),
              c.expected)
        << c.name;
  }
}

// Shows the order in which the two steps are used: tr first, then fill on its result, since the
// stored text still holds the placeholders and the values can differ from call to call.
TEST(Fill, AfterLookup) {
  EXPECT_EQ(
      fill(tr("pl", "conn_connected"), {{"board", "Board 2"}, {"com", "4"}, {"baud", "500000"}}),
      u"Board 2: POŁĄCZONO COM4 @ 500000"_s);
  // The list of boards goes in as one ready-made value. fill puts it in place of {boards} and
  // leaves the rest, including the blank line in the message, as it was.
  EXPECT_EQ(
      fill(tr("en", "apply_other_boards_msg"), {{"boards", "Board 1, Board 3"}}),
      "Other boards have pending changes: Board 1, Board 3.\n\nApply affects ONLY this board. "
      "Continue?");
}

}  // namespace
}  // namespace velmarin
