// The built-in string table. Keep both languages in the same key order so that a missing or
// extra entry is easy to spot side by side; the tests check that they hold the same keys and the
// same placeholders.
//
// Polish conventions: motor buttons say S1/S2 ("Silnik"), a board is a "płytka", the Apply
// button is called by its Polish label „Wyślij do Arduino”, and a few words stay English where
// users know them that way (Help, Manual, Disclaimer, Monitor, the series names, COM #).

#include "i18n/strings.h"

#include <iterator>

namespace velmarin {

namespace {

// One row of a language array: two pointers to string literals. Literals live as long as the
// program, so a row owns nothing and the arrays can be constexpr. Both members are read up to
// their terminating null when the table is built, so neither pointer may be null, and a null
// character inside a literal would cut the text short there.
struct Entry {
  // The name that lookups use. It is matched exactly: tr_in lower-cases the language code but not
  // the key, so a key written with a capital letter here would be missed by a caller using small
  // letters. The endings "_one", "_few" and "_many" are the ones count_key appends, so a counted
  // text needs all three rows: when one is absent, the lookup for those counts falls back as for
  // any unknown key.
  const char16_t* key;
  // UTF-16 text, which lets Polish letters, arrows and dashes stand in the literal directly.
  // Adjacent literals are joined with nothing between them, so a sentence split over two lines
  // keeps its space at the end of the first piece, as in "what the board holds in " followed by
  // "this connection."; without it the words would run together. Line breaks exist only where "\n"
  // is written.
  const char16_t* text;
};

// English serves two purposes beyond its own language: tr_in falls back to it when a key has no
// Polish text, and string_keys takes its keys and their order from this array. A row added only
// here therefore shows English text in the Polish interface, while a row added only to kPolish is
// missing from string_keys and shows its bare key, or the caller's default, in the English one.
// Some texts quote the label of a button, such as 'Plots in window', “Read back” and Enable (ena).
// The labels are written out and not looked up, so renaming a button means editing those sentences
// too.
constexpr Entry kEnglish[] = {
    // Main window and help windows
    {u"menu_help", u"Help"},
    {u"menu_manual", u"Manual"},
    {u"menu_quick_start", u"Quick Start"},
    {u"menu_tuning_checklist", u"Tuning Checklist"},
    {u"menu_disclaimer", u"Disclaimer"},
    {u"menu_firmware", u"SMC3 Firmware (INO)"},
    {u"manual_title", u"Manual"},
    {u"quick_start_title", u"Quick Start"},
    {u"tuning_checklist_title", u"Tuning Checklist"},
    {u"disclaimer_title", u"Disclaimer"},
    {u"btn_close", u"Close"},

    // Board panel and tuning grid
    {u"section_connection", u"Connection"},
    {u"section_plots", u"Plots"},
    {u"section_mode", u"Mode"},
    {u"section_actions", u"Actions"},
    {u"section_profiles", u"Profiles"},
    {u"btn_connect", u"Connect"},
    {u"btn_disconnect", u"Disconnect"},
    {u"btn_plots_tab", u"Plots in tab"},
    {u"btn_plots_window", u"Plots in window"},
    {u"tip_plots_restore",
     u"Tip: if you close the plot window, use the button above to restore it."},
    {u"plots_preview_hint",
     u"Embedded plots are a small preview. For a large view, use 'Plots in window'."},
    {u"lbl_mode", u"Mode:"},
    {u"btn_apply", u"Apply to Arduino"},
    {u"btn_enable", u"Enable (ena)"},
    {u"btn_save_eeprom", u"Save EEPROM (sav)"},
    {u"btn_save_ini_all", u"Save INI (ALL boards)"},
    {u"btn_load_ini_all", u"Load INI (ALL boards)"},
    {u"btn_copy_m1_m2", u"Copy M1 → M2"},
    {u"btn_copy_m2_m1", u"Copy M2 → M1"},
    {u"btn_copy_board_to", u"Copy this board to…"},
    {u"lbl_step", u"Arrow step multiplier"},
    {u"hdr_param", u"Parameters"},
    {u"hdr_motor1", u"Motor 1"},
    {u"hdr_motor2", u"Motor 2"},
    {u"btn_tune_reset_m1", u"Reset tuning to 0 (M1)"},
    {u"btn_tune_restore_m1", u"Restore from Arduino (M1)"},
    {u"btn_tune_reset_m2", u"Reset tuning to 0 (M2)"},
    {u"btn_tune_restore_m2", u"Restore from Arduino (M2)"},
    {u"a11y_param", u"{param}, motor {n}"},
    {u"a11y_decrease", u"Decrease {param}, motor {n}"},
    {u"a11y_restore", u"Restore {param}, motor {n}"},
    {u"a11y_increase", u"Increase {param}, motor {n}"},
    {u"tuning_caption_offline", u"Tuning — not connected: Apply is disabled"},
    {u"tuning_caption_reading", u"Tuning — reading the board: Apply is disabled"},
    {u"tuning_caption_read_first", u"Tuning — read the board first: Apply is disabled"},
    {u"tuning_caption_same", u"Tuning — the board's values: change one to enable Apply"},
    {u"tuning_caption_ready", u"Tuning — {n} changed: Apply is enabled"},
    {u"tuning_caption_invalid", u"Tuning — fix the marked values: Apply is disabled"},

    // At a glance: the tabs' markers, the apply badge, the read-back button
    {u"marker_cut_out", u"cut out"},
    {u"marker_no_answer", u"no answer"},
    {u"marker_connect_error", u"connect error"},
    {u"marker_moving", u"moving"},
    {u"marker_pending", u"edits pending"},
    {u"marker_unsaved", u"not saved to EEPROM"},
    {u"badge_offline", u"Not connected"},
    {u"badge_reading", u"Reading the board…"},
    {u"badge_read_first", u"Read the board first"},
    {u"badge_same", u"No changes"},
    {u"badge_safe_one", u"1 safe change ready"},
    {u"badge_safe_few", u"{n} safe changes ready"},
    {u"badge_safe_many", u"{n} safe changes ready"},
    {u"badge_risky", u"Risky change: hold SHIFT"},
    {u"badge_invalid", u"Fix the marked values"},
    {u"btn_read_back", u"Read back"},
    {u"tt_read_back",
     u"Reads every parameter from the board into the editor. Nothing is written to the board."},
    {u"read_back_title", u"Read back"},
    {u"read_back_offline", u"Connect the board first."},
    {u"foot_serial", u"Baud: 500000 | Telemetry: rd A/B + rd a/b | 2 motors per board"},
    {u"read_back_discard",
     u"The board's values will replace {n} edits not yet sent ({keys}).\nRead back anyway?"},
    {u"note_clip_raised", u"Clip raised to {n}: must not be below Max Limits"},
    {u"popup_series_title", u"Series"},
    {u"popup_series_target", u"Target"},
    {u"popup_series_feedback", u"Feedback"},
    {u"popup_series_pwm", u"PWM (scaled)"},

    // Tooltips
    {u"tt_com_num", u"COM port number (e.g., 3 for COM3)."},
    {u"tt_connect", u"Open the serial connection to the selected COM port."},
    {u"tt_disconnect", u"Close the serial connection."},
    {u"tt_plots_tab", u"Show plots embedded in the tab."},
    {u"tt_plots_window", u"Open plots in a separate window (often smoother)."},
    {u"tt_mode_combo", u"Select app mode. Monitor only reads telemetry."},
    {u"tt_enable", u"Enable motor drive (ENA)."},
    {u"tt_save_eeprom", u"Save current values to Arduino EEPROM (SAV)."},
    {u"tt_save_ini", u"Save profiles (INI) for all boards to a file."},
    {u"tt_load_ini", u"Load profiles (INI) for all boards from a file."},
    {u"tt_copy_m1m2", u"Copy Motor 1 parameters to Motor 2."},
    {u"tt_copy_m2m1", u"Copy Motor 2 parameters to Motor 1."},
    {u"tt_copy_board_to", u"Copy this board parameters to a selected destination."},
    {u"tt_step_multiplier", u"Defines how much the parameter value changes when using ◀ ▶ arrows."},
    {u"tt_tune_reset_motor",
     u"Reset tuning values for this motor to 0 (UI only; does not write until Apply)."},
    {u"tt_tune_restore_motor",
     u"Read tuning values from Arduino for this motor (baseline update)."},
    {u"tt_arrow_dec", u"Decrease value by Arrow step multiplier."},
    {u"tt_arrow_inc", u"Increase value by Arrow step multiplier."},
    {u"tt_reset_param", u"Reset this parameter to the last applied/read value."},
    {u"tt_fpwm",
     u"PWM carrier frequency (board-wide).\n"
     u"Range: 1–50 kHz\n"
     u"Unit: kHz\n"
     u"Higher can reduce audible noise; too high may reduce torque depending on the driver."},
    {u"tt_fpid_div",
     u"PID update divider (board-wide).\n"
     u"Range: 1–10\n"
     u"Unit: ratio\n"
     u"1 = PID updates every PWM cycle; higher = slower updates."},
    {u"tt_kp",
     u"Proportional gain (Kp).\n"
     u"Range: 0–65535\n"
     u"Unit: raw\n"
     u"Higher = stronger response; too high can cause oscillations."},
    {u"tt_ki",
     u"Integral gain (Ki).\n"
     u"Range: 0–65535\n"
     u"Unit: raw\n"
     u"Removes steady-state error; too high can cause windup/overshoot."},
    {u"tt_kd",
     u"Derivative gain (Kd).\n"
     u"Range: 0–65535\n"
     u"Unit: raw\n"
     u"Adds damping; too high can amplify noise/jitter."},
    {u"tt_ks",
     u"Speed/servo gain (Ks).\n"
     u"Range: 0–65535\n"
     u"Unit: raw\n"
     u"Helps overcome friction / adds drive; too high can cause jitter."},
    {u"tt_pwm_min",
     u"Minimum PWM output.\n"
     u"Range: 0–255\n"
     u"Unit: PWM\n"
     u"Helps overcome stiction; too high may cause creep."},
    {u"tt_pwm_max",
     u"Maximum PWM output.\n"
     u"Range: 0–255\n"
     u"Unit: PWM\n"
     u"Limits drive strength to protect motor/driver."},
    {u"tt_pwm_rev",
     u"Reverse / braking PWM duty.\n"
     u"Range: 0–255\n"
     u"Unit: PWM\n"
     u"Controls reverse/brake effort; increase cautiously."},
    {u"tt_limits",
     u"Position/command limits.\n"
     u"Range: 0–255\n"
     u"Unit: raw\n"
     u"Clamps target/command range; helps protect mechanics."},
    {u"tt_clip",
     u"Input clipping threshold.\n"
     u"Range: 0–255\n"
     u"Unit: raw\n"
     u"Clips the input/command to avoid spikes."},
    {u"tt_deadzone",
     u"Deadzone compensation.\n"
     u"Range: 0–255\n"
     u"Unit: raw\n"
     u"Bias to overcome stiction; too high may cause buzzing."},
    {u"tt_manual_center", u"Set both manual targets to the center (512/512)."},
    {u"tt_manual_set_feedback", u"Set manual targets to current feedback to avoid jumps."},
    {u"tt_sine_set_centers", u"Set Sine centers to current feedback to avoid sudden steps."},
    {u"tt_sine_stop", u"Stop the generator and switch back to Monitor (telemetry only)."},

    // Connection status
    {u"label_com_hash", u"COM #"},
    {u"conn_idle", u"{board}: idle"},
    {u"conn_connected", u"{board}: CONNECTED COM{com} @ {baud}"},
    {u"conn_disconnected", u"{board}: disconnected"},

    // Plots
    {u"legend_target", u"Target"},
    {u"legend_feedback", u"Feedback"},
    {u"legend_pwm", u"PWM (scaled)"},
    {u"popup_plots_title", u"Plots"},
    {u"popup_plots_info", u"Plots in separate window."},
    {u"btn_hide_embedded", u"Hide embedded plots"},
    {u"btn_show_embedded", u"Show embedded plots"},

    // Step test
    {u"btn_step_test", u"Step test…"},
    {u"step_title", u"Step test"},
    {u"step_window_title", u"{board} — Step test"},
    {u"step_lbl_motor", u"Motor:"},
    {u"step_motor1", u"M1"},
    {u"step_motor2", u"M2"},
    {u"step_lbl_size", u"Step (counts):"},
    {u"step_lbl_hold", u"Hold per step (s):"},
    {u"step_lbl_direction", u"Direction:"},
    {u"step_dir_up", u"Up, then back"},
    {u"step_dir_down", u"Down, then back"},
    {u"step_btn_run", u"Run"},
    {u"step_btn_stop", u"Stop"},
    {u"step_lbl_sweep", u"Kp values:"},
    {u"step_btn_sweep", u"Sweep Kp"},
    {u"step_col_show", u"Show"},
    {u"step_col_run", u"Run"},
    {u"step_col_time", u"Time"},
    {u"step_col_motor", u"Motor"},
    {u"step_col_params", u"Kp Ki Kd Ks · PWM min/max · dead · div"},
    {u"step_col_edge", u"Edge"},
    {u"step_col_rise", u"Rise (s)"},
    {u"step_col_dead", u"Dead time (s)"},
    {u"step_col_overshoot", u"Overshoot %"},
    {u"step_col_settling", u"Settling (s)"},
    {u"step_col_steady", u"Steady error"},
    {u"step_col_peak_pwm", u"Peak PWM"},
    {u"step_col_saturation", u"Saturation %"},
    {u"step_col_oscillation", u"Oscillation (Hz / p-p)"},
    {u"step_col_result", u"Result"},
    {u"step_edge_step", u"step"},
    {u"step_edge_back", u"back"},
    {u"step_result_done", u"done"},
    {u"step_result_best", u"done, best of the sweep"},
    {u"step_aborted", u"aborted: {reason}"},
    {u"step_running", u"Running: motor {motor}, {from} → {to}…"},
    {u"step_refuse_running", u"A step test is already running."},
    {u"step_refuse_not_connected", u"Connect the board first (its port must be open)."},
    {u"step_refuse_baseline",
     u"Read the parameters back from the board first: the test records what the board holds in "
     u"this connection."},
    {u"step_refuse_pending",
     u"Apply or reset the pending edits first (and wait for the read-back): the test records the "
     u"parameters the board holds."},
    {u"step_refuse_cut_out", u"Motor {motor} is cut out. Enable it (ena) first."},
    {u"step_refuse_manual",
     u"Switch the board to Manual mode first: the test takes over the motor's Manual target."},
    {u"step_refuse_no_feedback", u"Motor {motor} has not reported its position yet."},
    {u"step_refuse_window",
     u"The step would end at {end}, outside motor {motor}'s safe range {lo}..{hi}."},
    {u"step_abort_stop", u"stopped by the user"},
    {u"step_abort_link", u"the connection was lost"},
    {u"step_abort_cut_out", u"the motor was cut out"},
    {u"step_abort_mode", u"the mode changed"},
    {u"step_abort_closed", u"the window was closed"},
    {u"step_abort_runaway", u"runaway: the motor moved away from its target"},
    {u"step_abort_refused", u"a frame could not be sent"},
    {u"step_sweep_bad_values",
     u"Enter one to five Kp values (0..65535), separated by commas or spaces."},
    {u"step_sweep_confirm",
     u"Sweep Kp of motor {motor} through {values}?\n\nEach value goes to the board's working "
     u"memory (not to EEPROM) and the present Kp is restored at the end."},
    {u"step_sweep_cancelled", u"Sweep cancelled."},
    {u"step_sweep_done", u"Sweep done; Kp {kp} restored and read back."},
    {u"step_sweep_aborted_restored", u"Sweep aborted; Kp {kp} restored and read back."},
    {u"step_sweep_restore_failed",
     u"The board did not confirm that Kp is {kp} again. Check it before going on."},
    {u"step_compare", u"Run {a} → run {b}: changed {changed}; better: {better}; worse: {worse}."},
    {u"step_compare_none", u"nothing"},
    {u"step_compare_hint", u"Select two runs to compare them."},
    {u"step_log_failed", u"The step-test log could not be written completely (is the disk full?)."},

    // Operating modes
    {u"mode_monitor", u"Monitor"},
    {u"mode_manual", u"Manual"},
    {u"mode_sine", u"Sine"},
    {u"mode_triangle_soon", u"Triangle"},
    {u"mode_square_soon", u"Square"},
    {u"mode_motion_soon", u"Motion"},
    {u"mode_udp_soon", u"UDP pass-through"},
    {u"mode_monitor_desc", u"Monitor: telemetry only (no target is sent by this app)."},
    {u"mode_manual_desc", u"Manual: app sends target A/B (0..1023)."},
    {u"mode_sine_desc", u"Sine: generator sends targets A/B as sine waves."},
    {u"mode_triangle_desc", u"Triangle: generator sends targets A/B as triangle waves."},
    {u"mode_square_desc", u"Square: generator sends targets A/B as square waves."},
    {u"mode_motion_desc",
     u"Motion: local simulator that generates varying target movements (sent to Arduino)."},
    {u"mode_udp_desc", u"UDP: target is received over UDP and forwarded to Arduino."},
    {u"tip_manual_rate",
     u"Tip: in Manual the app sends the targets only when they change (a slider or a button), "
     u"checked every 20 ms; while they stay put nothing is sent."},
    {u"section_manual_target", u"Manual target (A/B)"},
    {u"lbl_motor1_target", u"Motor 1 target:"},
    {u"lbl_motor2_target", u"Motor 2 target:"},
    {u"btn_center_512", u"Center (512/512)"},
    {u"btn_set_feedback", u"Set to current feedback"},
    {u"btn_sine_set_centers", u"Set centers to current feedback"},
    {u"btn_sine_stop", u"Stop (switch to Monitor)"},

    // Apply and board commands
    {u"popup_need_connect_title", u"Connection required"},
    {u"popup_need_connect_msg", u"Connect to COM first."},
    {u"apply_title", u"Apply"},
    {u"validation_title", u"Validation"},
    {u"apply_need_readback",
     u"The board's values have not been read yet. Press “Read back” first."},
    {u"apply_blocked_no_connection", u"Apply blocked: no connection to Arduino."},
    {u"apply_other_boards_title", u"Apply — warning"},
    {u"apply_other_boards_msg",
     u"Other boards have pending changes: {boards}.\n"
     u"\n"
     u"Apply affects ONLY this board. Continue?"},
    {u"apply_blocked_state", u"Apply blocked: {state} — {reason}"},
    {u"apply_tx_drop", u"Could not send all frames (TX drop)."},
    {u"conn_hint_busy", u"The port is held by another program or another tab: close it there."},
    {u"conn_hint_access",
     u"No access to the port: on Linux, add your user to the dialout group and log in again."},
    {u"conn_hint_missing", u"No such port: check the cable and the COM number."},
    {u"conn_hint_not_serial",
     u"This is not a serial port: check which device the COM number points to."},
    {u"conn_ports_present", u"Serial ports here: {ports}"},
    {u"conn_ports_none", u"No serial ports found on this computer."},
    {u"conn_port_in_this_program",
     u"{port} is already in use by {holder} in this program: disconnect it there first."},
    {u"conn_no_answer", u"no answer from the board for {n} s"},
    {u"btn_stop_all", u"Stop all"},
    {u"tt_stop_all",
     u"Every board that sends targets gets its motors' present position as target and switches "
     u"to Monitor: the motors stop where they stand. Escape does the same."},
    {u"stop_all_board", u"{board}: stopped where it stands ({mode} → Monitor)"},
    {u"stop_all_nothing", u"Stop all: no board was sending targets."},
    {u"mode_holding", u"Holding — press Start to move"},
    {u"btn_start_motion", u"Start"},
    {u"tt_start_motion",
     u"The board was connected or its link came back since this mode was started: nothing is "
     u"sent until you press Start."},
    {u"cut_out_motor", u"M{n}: cut out — press Enable (ena)"},
    {u"cmd_not_sent_title", u"Not sent"},
    {u"cmd_not_sent_msg",
     u"{command} was not sent: the port to the board is not open.\n\nCheck the connection line, "
     u"then try again."},
    {u"apply_risky_title", u"Apply (risky changes detected)"},
    {u"apply_risky_msg",
     u"Risky changes detected (e.g. fpwm/divider/pwmrev/Ks).\n"
     u"\n"
     u"For safety:\n"
     u" • run Apply only for SAFE changes, or\n"
     u" • hold SHIFT and click Apply to perform full Apply (risky)."},
    {u"apply_risky_confirm_title", u"Apply — confirm (risky)"},
    {u"apply_risky_confirm_msg",
     u"Risky changes detected (e.g. fpwm/divider/pwmrev/Ks).\n"
     u"\n"
     u"This may affect motor behavior.\n"
     u"\n"
     u"Do you want to send the full parameter set to Arduino?"},
    {u"apply_tt_ready_safe", u"Apply-Safe: sends only SAFE changes (PID/PWM/limits)."},
    {u"apply_tt_ready_risky", u"Risky changes detected. SHIFT+click = full Apply (risky)."},
    {u"apply_tt_blocked", u"Apply blocked: {state} — {reason}"},
    {u"eeprom_saved_board", u"Settings saved to EEPROM ({board})."},
    {u"verify_progress", u"Verifying on the board: {n}/{total}"},
    {u"verify_ok", u"{what} — verified on the board"},
    {u"verify_problems", u"{what} — {problems}"},
    {u"verify_mismatch", u"{key}: sent {sent}, board holds {held}"},
    {u"verify_no_answer", u"not verified (no answer): {keys}"},
    {u"sav_sent", u"EEPROM save (sav) sent — reading the board back after its save pause"},
    {u"sav_verified",
     u"EEPROM save (sav) sent — afterwards the board still holds the applied values ({keys}); "
     u"the EEPROM itself cannot be read back"},
    {u"sav_answered",
     u"EEPROM save (sav) sent — the board answered after it; nothing was applied since the last "
     u"save (the EEPROM itself cannot be read back)"},
    {u"sav_problems", u"EEPROM save (sav) sent — not as applied: {problems}"},
    {u"sav_no_answer",
     u"EEPROM save (sav) sent — the board did not answer afterwards: not verified"},
    {u"sav_invalid_not_sent",
     u"pending edits NOT sent (invalid): {items}; the board stores the values it already holds."},
    {u"sav_also_not_sent", u"Also not sent: {keys}."},
    {u"board_lost_changes_one", u"{board} restarted and lost 1 unsaved change: {changes}"},
    {u"board_lost_changes_few", u"{board} restarted and lost {n} unsaved changes: {changes}"},
    {u"board_lost_changes_many", u"{board} restarted and lost {n} unsaved changes: {changes}"},

    // Copying between boards
    {u"copy_dest_all", u"All boards"},
    {u"menu_copy_board_n", u"Board {n}"},
    {u"copy_overwrite_title", u"Copy parameters"},
    {u"copy_overwrite_msg",
     u"{board} has edits that were not applied. Overwrite them with the parameters of {source}?"},
    {u"copy_done_to", u"Copied to {boards}"},
    {u"copy_done_none", u"Nothing copied"},

    // Profiles and closing
    {u"ini_save_all_title", u"Save INI (all Arduino)"},
    {u"ini_not_regular_file", u"{file} is not a regular file (a folder, a pipe or a device)"},
    {u"ini_too_many_sections", u"the file has more than {n} sections; a profile has a few dozen"},
    {u"ini_too_many_keys", u"the file has more than {n} keys; a profile has a few hundred"},
    {u"ini_value_too_long",
     u"the value of '{key}' in section [{section}] is longer than {n} characters"},
    {u"logs_not_written", u"Logs not written: {reason}"},
    {u"unsaved_changes_title", u"Pending changes"},
    {u"unsaved_changes_msg",
     u"Unsaved changes detected (UI and/or EEPROM).\n"
     u"Choose boards and action:"},
    {u"unsaved_hdr_board", u"Board"},
    {u"unsaved_hdr_ui", u"UI changes"},
    {u"unsaved_hdr_eeprom", u"EEPROM not saved"},
    {u"yes", u"YES"},
    {u"btn_save_eeprom_selected", u"Save EEPROM (selected)"},
    {u"btn_save_ini_selected", u"Save INI (selected)"},
    {u"btn_save_both_selected", u"Save both (selected)"},
    {u"btn_close_no_save", u"Close without saving"},
    {u"btn_cancel", u"Cancel"},
    {u"save_title", u"Save"},
    {u"save_no_board_selected", u"No board selected."},
    {u"eeprom_save_done", u"EEPROM save completed. OK: {ok}, errors: {fail}."},
    {u"ini_save_done", u"INI save completed."},
    {u"save_both_done", u"Save completed. INI: OK. EEPROM OK: {ok}, errors: {fail}."},
    {u"close_anyway_title", u"Close anyway?"},
    {u"close_anyway_msg", u"There are pending changes. Close anyway?"},
    {u"eeprom_review_title", u"Save EEPROM"},
    {u"eeprom_review_intro",
     u"These changes are sent first (key, board's value → editor's value), then the boards "
     u"store their parameters (sav):"},
    {u"eeprom_review_nothing", u"{board}: no changes to send, only sav."},
    {u"eeprom_review_risky",
     u"{board}, not sent (risky: only SHIFT + Apply sends them; they stay unsaved): {changes}"},
    {u"eeprom_review_not_connected", u"{board}: not connected, nothing is sent."},
    {u"eeprom_review_no_baseline", u"{board}: not read back from the board, nothing is sent."},
    {u"eeprom_review_invalid", u"{board}: invalid values ({fields}), its edits are not sent."},
    {u"eeprom_review_question",
     u"Send these changes and save? No: nothing is sent to any board and the program stays open."},
    {u"eeprom_review_moved",
     u"{board}: its values changed after you confirmed; nothing was sent to it."},

    // UDP input: the Mode card's status lines, why the input is off, why a datagram was ignored
    {u"udp_status_not_started", u"UDP input not started yet"},
    {u"udp_status_opening", u"Opening UDP {address}…"},
    {u"udp_status_listening", u"Listening on UDP {address} · datagrams/s: {n}"},
    {u"udp_status_last_pair", u"Last pair: {pair} ({age} s ago)"},
    {u"udp_status_no_pair", u"Last pair: none yet"},
    {u"udp_status_last_ignored", u"Last ignored: {reason}"},
    {u"udp_port_in_use", u"UDP port {port} is in use by another program"},
    {u"udp_bad_address", u"UDP input off: {address} is not an IPv4 address of this machine"},
    {u"udp_bind_failed", u"UDP input off: cannot listen on {address} ({reason})"},
    {u"udp_config_unreadable", u"UDP input off: {path} cannot be read"},
    {u"udp_config_bad_json", u"UDP input off: {path} is not valid JSON ({reason})"},
    {u"udp_config_not_object", u"UDP input off: {path} does not hold a JSON object"},
    {u"udp_config_too_large", u"UDP input off: {path} is larger than 1 MB"},
    {u"udp_enabled_not_bool",
     u"UDP input off: \"enabled\" in udp_config.json must be true or false"},
    {u"udp_bad_port", u"UDP input off: port {port} is not a whole number from 1 to 65535"},
    {u"udp_bad_format",
     u"UDP input off: format \"{format}\" is not understood (two_ints_csv or ints_csv)"},
    {u"udp_fields_missing", u"UDP input off: format ints_csv needs \"fields\" in udp_config.json"},
    {u"udp_bad_fields",
     u"UDP input off: the entry \"{board}\" of \"fields\" must be a board number with two "
     u"positions from 0 to 15"},
    {u"udp_board_not_listed",
     u"UDP input off for this board: board {board} is not listed under \"fields\""},
    {u"udp_off_disabled", u"UDP input off (\"enabled\": false in udp_config.json)"},
    {u"udp_ignored_empty", u"empty datagram"},
    {u"udp_ignored_too_large", u"{n} bytes, more than 4096"},
    {u"udp_ignored_missing_field", u"no value at position {field}"},
    {u"udp_ignored_not_number", u"the value at position {field} is not a number"},

    // Texts once shown in one language only
    {u"com_enter_number", u"Enter the COM number only (e.g. 7)"},
    {u"com_out_of_range", u"COM number out of range (1..256)"},
    {u"board_name_n", u"Board {n}"},
    {u"conn_open_failed", u"{board}: CONNECT ERROR: {reason}"},
    {u"conn_io_error", u"{board}: IO ERROR: {reason}"},
    {u"conn_link_closed", u"{board}: DISCONNECTED"},
    {u"status_connected", u"connected"},
    {u"status_disconnected", u"disconnected"},
    {u"ini_load_all_title", u"Load INI (all Arduino)"},
    {u"ini_file_filter", u"INI files (*.ini);;All files (*.*)"},
    {u"ini_save_failed", u"Could not save the INI file: {reason}"},
    {u"ini_load_failed", u"Could not load the INI file: {reason}"},
    {u"ini_too_large", u"the file is larger than {n} bytes"},
    {u"ini_loaded_status", u"Loaded: {file}"},
    {u"ini_saved_status", u"Saved: {file}"},
    {u"param_not_int", u"{key}: not an int"},
    {u"param_out_of_range", u"{key}: out of range {lo}..{hi}"},
    {u"param_dependency", u"dependency: {left} {op} {right}"},
    {u"field_not_int", u"{field}: enter a whole number {lo}..{hi}"},
    {u"field_out_of_range", u"{field}: range {lo}..{hi}"},
    {u"chart_motor1", u"Motor 1 (A)"},
    {u"chart_motor2", u"Motor 2 (B)"},
    {u"gen_title_sine", u"Sine target generator (A/B)"},
    {u"gen_title_triangle", u"Triangle target generator (A/B)"},
    {u"gen_title_square", u"Square target generator (A/B)"},
    {u"gen_title_motion", u"Motion target generator (A/B)"},
    {u"gen_freq", u"Freq [Hz]"},
    {u"gen_amp_m1", u"Amp M1"},
    {u"gen_amp_m2", u"Amp M2"},
    {u"gen_range_m1", u"Range M1"},
    {u"gen_range_m2", u"Range M2"},
    {u"gen_center_m1", u"Center M1"},
    {u"gen_center_m2", u"Center M2"},
    {u"gen_phase_m2", u"Phase M2 [deg]"},
    {u"gen_safety_note",
     u"Safety: targets are clamped to 0..1023; the app sends them at ~50 Hz only while a generator "
     u"mode runs."},
    {u"fw_source_override", u"Source: Override (./SMC3/)"},
    {u"fw_source_bundled", u"Source: Bundled (v1.3.5)"},
    {u"fw_detected", u"Detected: {file}"},
    {u"fw_override_invalid", u"Override invalid — using bundled firmware"},
    {u"fw_open_folder", u"Open SMC3 folder"},
    {u"fw_export", u"Export bundled to ./SMC3/"},
    {u"fw_download", u"Download bundled ZIP"},
    {u"fw_notice",
     u"Firmware is distributed as-is. You are responsible for compatibility and flashing."},
    {u"fw_exported", u"Exported to ./SMC3/"},
    {u"fw_export_failed", u"Export failed: {reason}"},
    {u"fw_zip_missing", u"Bundled ZIP not found."},
    {u"fw_download_title", u"Download SMC3 firmware ZIP"},
    {u"fw_zip_filter", u"ZIP files (*.zip);;All files (*.*)"},
    {u"fw_saved", u"Saved."},
    {u"fw_save_failed", u"Save failed: {reason}"},
};

// Placeholders are matched by name, so a translation may move them: read_back_discard has "{n}
// edits not yet sent ({keys})" in English and "({n}: {keys})" here. The names inside the braces
// must not be translated, or fill leaves them on screen. For 22 changes count_key gives
// "badge_safe_few" and the text reads "22 bezpieczne zmiany gotowe"; for 5 it gives
// "badge_safe_many" and "5 bezpiecznych zmian gotowych". English has the same wording in both
// rows, so a slip in the forms shows only in Polish. In the file filters, the patterns in
// parentheses and the ";;" between them are syntax of Qt's file dialogs; only the words around
// them are translated.
constexpr Entry kPolish[] = {
    // Main window and help windows
    {u"menu_help", u"Help"},
    {u"menu_manual", u"Manual"},
    {u"menu_quick_start", u"Szybki start"},
    {u"menu_tuning_checklist", u"Checklist strojenia"},
    {u"menu_disclaimer", u"Disclaimer"},
    {u"menu_firmware", u"Firmware SMC3 (INO)"},
    {u"manual_title", u"Instrukcja"},
    {u"quick_start_title", u"Szybki start"},
    {u"tuning_checklist_title", u"Checklist strojenia"},
    {u"disclaimer_title", u"Disclaimer"},
    {u"btn_close", u"Zamknij"},

    // Board panel and tuning grid
    {u"section_connection", u"Połączenie"},
    {u"section_plots", u"Wykresy"},
    {u"section_mode", u"Tryb"},
    {u"section_actions", u"Akcje"},
    {u"section_profiles", u"Profile"},
    {u"btn_connect", u"Połącz"},
    {u"btn_disconnect", u"Rozłącz"},
    {u"btn_plots_tab", u"Wykresy w zakładce"},
    {u"btn_plots_window", u"Wykresy w oknie"},
    {u"tip_plots_restore",
     u"Wskazówka: jeśli zamkniesz okno wykresów, przywrócisz je przyciskiem powyżej."},
    {u"plots_preview_hint",
     u"Wykresy w zakładce to mały podgląd. Większy widok daje przycisk „Wykresy w oknie”."},
    {u"lbl_mode", u"Tryb:"},
    {u"btn_apply", u"Wyślij do Arduino"},
    {u"btn_enable", u"Uruchom napęd"},
    {u"btn_save_eeprom", u"Zapisz EEPROM (sav)"},
    {u"btn_save_ini_all", u"Zapisz INI (wszystkie)"},
    {u"btn_load_ini_all", u"Wczytaj INI (wszystkie)"},
    {u"btn_copy_m1_m2", u"Kopiuj S1 → S2"},
    {u"btn_copy_m2_m1", u"Kopiuj S2 → S1"},
    {u"btn_copy_board_to", u"Kopiuj tę płytkę do…"},
    {u"lbl_step", u"Mnożnik kroku strzałek"},
    {u"hdr_param", u"Parametry"},
    {u"hdr_motor1", u"Silnik 1"},
    {u"hdr_motor2", u"Silnik 2"},
    {u"btn_tune_reset_m1", u"Reset tuningu do 0 (S1)"},
    {u"btn_tune_restore_m1", u"Przywróć z Arduino (S1)"},
    {u"btn_tune_reset_m2", u"Reset tuningu do 0 (S2)"},
    {u"btn_tune_restore_m2", u"Przywróć z Arduino (S2)"},
    {u"a11y_param", u"{param}, silnik {n}"},
    {u"a11y_decrease", u"Zmniejsz {param}, silnik {n}"},
    {u"a11y_restore", u"Przywróć {param}, silnik {n}"},
    {u"a11y_increase", u"Zwiększ {param}, silnik {n}"},
    {u"tuning_caption_offline", u"Tuning — brak połączenia: „Wyślij do Arduino” jest wyłączone"},
    {u"tuning_caption_reading", u"Tuning — odczyt płytki: „Wyślij do Arduino” jest wyłączone"},
    {u"tuning_caption_read_first",
     u"Tuning — najpierw odczytaj płytkę: „Wyślij do Arduino” jest wyłączone"},
    {u"tuning_caption_same", u"Tuning — wartości z płytki: zmień którąś, aby móc ją wysłać"},
    {u"tuning_caption_ready", u"Tuning — zmienione: {n}; „Wyślij do Arduino” jest włączone"},
    {u"tuning_caption_invalid",
     u"Tuning — popraw zaznaczone wartości: „Wyślij do Arduino” jest wyłączone"},

    // At a glance: the tabs' markers, the apply badge, the read-back button
    {u"marker_cut_out", u"silnik wyłączony"},
    {u"marker_no_answer", u"brak odpowiedzi"},
    {u"marker_connect_error", u"błąd połączenia"},
    {u"marker_moving", u"w ruchu"},
    {u"marker_pending", u"zmiany do wysłania"},
    {u"marker_unsaved", u"niezapisane w EEPROM"},
    {u"badge_offline", u"Brak połączenia"},
    {u"badge_reading", u"Odczyt płytki…"},
    {u"badge_read_first", u"Najpierw odczytaj płytkę"},
    {u"badge_same", u"Brak zmian"},
    {u"badge_safe_one", u"1 bezpieczna zmiana gotowa"},
    {u"badge_safe_few", u"{n} bezpieczne zmiany gotowe"},
    {u"badge_safe_many", u"{n} bezpiecznych zmian gotowych"},
    {u"badge_risky", u"Zmiana ryzykowna: przytrzymaj SHIFT"},
    {u"badge_invalid", u"Popraw zaznaczone wartości"},
    {u"btn_read_back", u"Odczytaj z płytki"},
    {u"tt_read_back",
     u"Odczytuje wszystkie parametry z płytki do edytora. Nic nie jest zapisywane na płytce."},
    {u"read_back_title", u"Odczyt z płytki"},
    {u"read_back_offline", u"Najpierw połącz płytkę."},
    {u"foot_serial", u"Baud: 500000 | Telemetria: rd A/B + rd a/b | 2 silniki na płytkę"},
    {u"read_back_discard",
     u"Wartości z płytki zastąpią niewysłane zmiany ({n}: {keys}).\nOdczytać mimo to?"},
    {u"note_clip_raised", u"Clip podniesiony do {n}: nie może być niższy niż Max Limits"},
    {u"popup_series_title", u"Serie"},
    {u"popup_series_target", u"Target"},
    {u"popup_series_feedback", u"Feedback"},
    {u"popup_series_pwm", u"PWM (scaled)"},

    // Tooltips
    {u"tt_com_num", u"Numer portu COM (np. 3 dla COM3)."},
    {u"tt_connect", u"Otwórz połączenie szeregowe z wybranym portem COM."},
    {u"tt_disconnect", u"Zamknij połączenie szeregowe."},
    {u"tt_plots_tab", u"Pokaż wykresy w zakładce."},
    {u"tt_plots_window", u"Otwórz wykresy w osobnym oknie (zwykle płynniejsze)."},
    {u"tt_mode_combo", u"Wybierz tryb pracy. Monitor tylko odczytuje telemetrię."},
    {u"tt_enable", u"Włącz napęd silników (ENA)."},
    {u"tt_save_eeprom", u"Zapisz bieżące wartości w EEPROM Arduino (SAV)."},
    {u"tt_save_ini", u"Zapisz profile (INI) wszystkich płytek do pliku."},
    {u"tt_load_ini", u"Wczytaj profile (INI) wszystkich płytek z pliku."},
    {u"tt_copy_m1m2", u"Kopiuj parametry silnika 1 do silnika 2."},
    {u"tt_copy_m2m1", u"Kopiuj parametry silnika 2 do silnika 1."},
    {u"tt_copy_board_to", u"Kopiuj parametry tej płytki do wybranego celu."},
    {u"tt_step_multiplier",
     u"Określa, o ile zmienia się wartość parametru po kliknięciu strzałek ◀ ▶."},
    {u"tt_tune_reset_motor",
     u"Wyzeruj wartości strojenia tego silnika (tylko w interfejsie; nic nie trafia do płytki "
     u"przed „Wyślij do Arduino”)."},
    {u"tt_tune_restore_motor",
     u"Odczytaj wartości strojenia tego silnika z Arduino (aktualizacja bazy)."},
    {u"tt_arrow_dec", u"Zmniejsz wartość o mnożnik kroku strzałek."},
    {u"tt_arrow_inc", u"Zwiększ wartość o mnożnik kroku strzałek."},
    {u"tt_reset_param", u"Przywróć ten parametr do ostatnio wysłanej/odczytanej wartości."},
    {u"tt_fpwm",
     u"Częstotliwość nośna PWM (wspólna dla płytki).\n"
     u"Zakres: 1–50 kHz\n"
     u"Jednostka: kHz\n"
     u"Wyższa może zmniejszyć słyszalny hałas; zbyt wysoka może, zależnie od sterownika, obniżyć "
     u"moment."},
    {u"tt_fpid_div",
     u"Dzielnik aktualizacji PID (wspólny dla płytki).\n"
     u"Zakres: 1–10\n"
     u"Jednostka: krotność\n"
     u"1 = PID liczony w każdym cyklu PWM; więcej = rzadsze aktualizacje."},
    {u"tt_kp",
     u"Wzmocnienie proporcjonalne (Kp).\n"
     u"Zakres: 0–65535\n"
     u"Jednostka: wartość surowa\n"
     u"Większe = silniejsza reakcja; zbyt duże może wywołać oscylacje."},
    {u"tt_ki",
     u"Wzmocnienie całkujące (Ki).\n"
     u"Zakres: 0–65535\n"
     u"Jednostka: wartość surowa\n"
     u"Usuwa uchyb ustalony; zbyt duże może powodować nasycenie całki/przeregulowanie."},
    {u"tt_kd",
     u"Wzmocnienie różniczkujące (Kd).\n"
     u"Zakres: 0–65535\n"
     u"Jednostka: wartość surowa\n"
     u"Dodaje tłumienie; zbyt duże może wzmacniać szum/drgania."},
    {u"tt_ks",
     u"Wzmocnienie prędkości/serwa (Ks).\n"
     u"Zakres: 0–65535\n"
     u"Jednostka: wartość surowa\n"
     u"Pomaga pokonać tarcie / dodaje siły napędu; zbyt duże może powodować drgania."},
    {u"tt_pwm_min",
     u"Minimalne wyjście PWM.\n"
     u"Zakres: 0–255\n"
     u"Jednostka: PWM\n"
     u"Pomaga pokonać tarcie statyczne; zbyt duże może powodować pełzanie."},
    {u"tt_pwm_max",
     u"Maksymalne wyjście PWM.\n"
     u"Zakres: 0–255\n"
     u"Jednostka: PWM\n"
     u"Ogranicza siłę napędu, chroniąc silnik/sterownik."},
    {u"tt_pwm_rev",
     u"Wypełnienie PWM wstecz / hamowania.\n"
     u"Zakres: 0–255\n"
     u"Jednostka: PWM\n"
     u"Steruje siłą cofania/hamowania; zwiększaj ostrożnie."},
    {u"tt_limits",
     u"Limity pozycji/komendy.\n"
     u"Zakres: 0–255\n"
     u"Jednostka: wartość surowa\n"
     u"Ogranicza zakres celu/komendy; pomaga chronić mechanikę."},
    {u"tt_clip",
     u"Próg obcinania wejścia.\n"
     u"Zakres: 0–255\n"
     u"Jednostka: wartość surowa\n"
     u"Obcina wejście/komendę, aby uniknąć skoków."},
    {u"tt_deadzone",
     u"Kompensacja strefy martwej.\n"
     u"Zakres: 0–255\n"
     u"Jednostka: wartość surowa\n"
     u"Przesunięcie pomagające pokonać tarcie statyczne; zbyt duże może powodować brzęczenie."},
    {u"tt_manual_center", u"Ustaw oba cele ręczne na środek (512/512)."},
    {u"tt_manual_set_feedback",
     u"Ustaw cele ręczne na bieżącą pozycję (feedback), aby uniknąć skoków."},
    {u"tt_sine_set_centers",
     u"Ustaw środki sinusa na bieżącą pozycję (feedback), aby uniknąć nagłych skoków."},
    {u"tt_sine_stop", u"Zatrzymaj generator i wróć do trybu Monitor (tylko telemetria)."},

    // Connection status
    {u"label_com_hash", u"COM #"},
    {u"conn_idle", u"{board}: bezczynny"},
    {u"conn_connected", u"{board}: POŁĄCZONO COM{com} @ {baud}"},
    {u"conn_disconnected", u"{board}: rozłączono"},

    // Plots
    {u"legend_target", u"Target"},
    {u"legend_feedback", u"Feedback"},
    {u"legend_pwm", u"PWM (scaled)"},
    {u"popup_plots_title", u"Wykresy"},
    {u"popup_plots_info", u"Wykresy w osobnym oknie."},
    {u"btn_hide_embedded", u"Ukryj wykresy w zakładce"},
    {u"btn_show_embedded", u"Pokaż wykresy w zakładce"},

    // Step test
    {u"btn_step_test", u"Test skoku…"},
    {u"step_title", u"Test skoku"},
    {u"step_window_title", u"{board} — test skoku"},
    {u"step_lbl_motor", u"Silnik:"},
    {u"step_motor1", u"S1"},
    {u"step_motor2", u"S2"},
    {u"step_lbl_size", u"Skok (jednostki):"},
    {u"step_lbl_hold", u"Czas trzymania skoku (s):"},
    {u"step_lbl_direction", u"Kierunek:"},
    {u"step_dir_up", u"W górę i z powrotem"},
    {u"step_dir_down", u"W dół i z powrotem"},
    {u"step_btn_run", u"Uruchom"},
    {u"step_btn_stop", u"Zatrzymaj"},
    {u"step_lbl_sweep", u"Wartości Kp:"},
    {u"step_btn_sweep", u"Przegląd Kp"},
    {u"step_col_show", u"Pokaż"},
    {u"step_col_run", u"Przebieg"},
    {u"step_col_time", u"Czas"},
    {u"step_col_motor", u"Silnik"},
    {u"step_col_params", u"Kp Ki Kd Ks · PWM min/max · strefa martwa · dzielnik"},
    {u"step_col_edge", u"Zbocze"},
    {u"step_col_rise", u"Narastanie (s)"},
    {u"step_col_dead", u"Czas martwy (s)"},
    {u"step_col_overshoot", u"Przeregulowanie %"},
    {u"step_col_settling", u"Ustalanie (s)"},
    {u"step_col_steady", u"Uchyb ustalony"},
    {u"step_col_peak_pwm", u"Szczyt PWM"},
    {u"step_col_saturation", u"Nasycenie %"},
    {u"step_col_oscillation", u"Oscylacje (Hz / p-p)"},
    {u"step_col_result", u"Wynik"},
    {u"step_edge_step", u"skok"},
    {u"step_edge_back", u"powrót"},
    {u"step_result_done", u"gotowe"},
    {u"step_result_best", u"gotowe, najlepszy w przeglądzie"},
    {u"step_aborted", u"przerwano: {reason}"},
    {u"step_running", u"Trwa: silnik {motor}, {from} → {to}…"},
    {u"step_refuse_running", u"Test skoku już trwa."},
    {u"step_refuse_not_connected", u"Najpierw połącz płytkę (jej port musi być otwarty)."},
    {u"step_refuse_baseline",
     u"Najpierw odczytaj parametry z płytki: test zapisuje to, co płytka ma w tym połączeniu."},
    {u"step_refuse_pending",
     u"Najpierw wyślij albo cofnij niewysłane zmiany (i poczekaj na odczyt): test zapisuje "
     u"parametry, które ma płytka."},
    {u"step_refuse_cut_out", u"Silnik {motor} jest odcięty. Najpierw go włącz (ena)."},
    {u"step_refuse_manual",
     u"Najpierw przełącz płytkę w tryb Ręczny: test przejmuje cel silnika z tego trybu."},
    {u"step_refuse_no_feedback", u"Silnik {motor} nie podał jeszcze swojej pozycji."},
    {u"step_refuse_window",
     u"Skok skończyłby się na {end}, poza bezpiecznym zakresem silnika {motor}: {lo}..{hi}."},
    {u"step_abort_stop", u"zatrzymany przez użytkownika"},
    {u"step_abort_link", u"utracono połączenie"},
    {u"step_abort_cut_out", u"silnik został odcięty"},
    {u"step_abort_mode", u"zmieniono tryb"},
    {u"step_abort_closed", u"zamknięto okno"},
    {u"step_abort_runaway", u"ucieczka: silnik oddalił się od celu"},
    {u"step_abort_refused", u"nie udało się wysłać ramki"},
    {u"step_sweep_bad_values",
     u"Wpisz od jednej do pięciu wartości Kp (0..65535), oddzielonych przecinkami lub spacjami."},
    {u"step_sweep_confirm",
     u"Przejrzeć Kp silnika {motor} dla wartości {values}?\n\nKażda wartość trafi do pamięci "
     u"roboczej płytki (nie do EEPROM), a na końcu wróci obecne Kp."},
    {u"step_sweep_cancelled", u"Przegląd anulowany."},
    {u"step_sweep_done", u"Przegląd zakończony; przywrócono Kp {kp} i potwierdzono odczytem."},
    {u"step_sweep_aborted_restored",
     u"Przegląd przerwany; przywrócono Kp {kp} i potwierdzono odczytem."},
    {u"step_sweep_restore_failed",
     u"Płytka nie potwierdziła, że Kp znów wynosi {kp}. Sprawdź je, zanim zaczniesz dalej "
     u"pracować."},
    {u"step_compare",
     u"Przebieg {a} → przebieg {b}: zmieniono {changed}; lepsze: {better}; gorsze: {worse}."},
    {u"step_compare_none", u"nic"},
    {u"step_compare_hint", u"Zaznacz dwa przebiegi, aby je porównać."},
    {u"step_log_failed",
     u"Nie udało się w pełni zapisać dziennika testu skoku (czy dysk jest pełny?)."},

    // Operating modes
    {u"mode_monitor", u"Monitor"},
    {u"mode_manual", u"Ręczny"},
    {u"mode_sine", u"Sinus"},
    {u"mode_triangle_soon", u"Trójkąt"},
    {u"mode_square_soon", u"Prostokąt"},
    {u"mode_motion_soon", u"Ruch"},
    {u"mode_udp_soon", u"UDP pass-through"},
    {u"mode_monitor_desc", u"Monitor: tylko telemetria (aplikacja nie wysyła żadnego celu)."},
    {u"mode_manual_desc", u"Ręczny: aplikacja wysyła cel A/B (0..1023)."},
    {u"mode_sine_desc", u"Sinus: generator wysyła cele A/B jako przebiegi sinusoidalne."},
    {u"mode_triangle_desc", u"Trójkąt: generator wysyła cele A/B jako przebiegi trójkątne."},
    {u"mode_square_desc", u"Prostokąt: generator wysyła cele A/B jako przebiegi prostokątne."},
    {u"mode_motion_desc",
     u"Ruch: lokalny symulator generujący zmienne ruchy celu (wysyłane do Arduino)."},
    {u"mode_udp_desc", u"UDP: cel jest odbierany przez UDP i przekazywany do Arduino."},
    {u"tip_manual_rate",
     u"Wskazówka: w trybie Ręczny aplikacja wysyła cele tylko wtedy, gdy się zmienią (suwak lub "
     u"przycisk), sprawdzając to co 20 ms; dopóki stoją, nic nie jest wysyłane."},
    {u"section_manual_target", u"Cel ręczny (A/B)"},
    {u"lbl_motor1_target", u"Cel silnika 1:"},
    {u"lbl_motor2_target", u"Cel silnika 2:"},
    {u"btn_center_512", u"Środek (512/512)"},
    {u"btn_set_feedback", u"Ustaw na bieżącą pozycję"},
    {u"btn_sine_set_centers", u"Ustaw środki na bieżącą pozycję"},
    {u"btn_sine_stop", u"Zatrzymaj (przełącz na Monitor)"},

    // Apply and board commands
    {u"popup_need_connect_title", u"Wymagane połączenie"},
    {u"popup_need_connect_msg", u"Najpierw połącz się z portem COM."},
    {u"apply_title", u"Zastosuj"},
    {u"validation_title", u"Walidacja"},
    {u"apply_need_readback",
     u"Wartości płytki nie zostały jeszcze odczytane. Najpierw naciśnij „Odczytaj z płytki”."},
    {u"apply_blocked_no_connection", u"Zastosuj zablokowane: brak połączenia z Arduino."},
    {u"apply_other_boards_title", u"Zastosuj — ostrzeżenie"},
    {u"apply_other_boards_msg",
     u"Inne płytki mają oczekujące zmiany: {boards}.\n"
     u"\n"
     u"Wysłanie dotyczy TYLKO tej płytki. Kontynuować?"},
    {u"apply_blocked_state", u"Zastosuj zablokowane: {state} — {reason}"},
    {u"apply_tx_drop", u"Nie udało się wysłać wszystkich ramek (TX drop)."},
    {u"conn_hint_busy", u"Port jest zajęty przez inny program lub inną kartę: zamknij go tam."},
    {u"conn_hint_access",
     u"Brak dostępu do portu: w Linuksie dodaj użytkownika do grupy dialout i zaloguj się "
     u"ponownie."},
    {u"conn_hint_missing", u"Nie ma takiego portu: sprawdź kabel i numer COM."},
    {u"conn_hint_not_serial",
     u"To nie jest port szeregowy: sprawdź, na jakie urządzenie wskazuje numer COM."},
    {u"conn_ports_present", u"Porty szeregowe tutaj: {ports}"},
    {u"conn_ports_none", u"Nie znaleziono portów szeregowych na tym komputerze."},
    {u"conn_port_in_this_program",
     u"{port} jest już używany w tym programie ({holder}): najpierw rozłącz go tam."},
    {u"conn_no_answer", u"brak odpowiedzi płytki od {n} s"},
    {u"btn_stop_all", u"Zatrzymaj wszystko"},
    {u"tt_stop_all",
     u"Każda płytka, która wysyła cele, dostaje obecne położenie silników jako cel i przechodzi "
     u"w tryb Monitor: silniki zatrzymują się tam, gdzie stoją. Klawisz Escape robi to samo."},
    {u"stop_all_board", u"{board}: zatrzymano w miejscu ({mode} → Monitor)"},
    {u"stop_all_nothing", u"Zatrzymaj wszystko: żadna płytka nie wysyłała celów."},
    {u"mode_holding", u"Wstrzymano — naciśnij Start, aby ruszyć"},
    {u"btn_start_motion", u"Start"},
    {u"tt_start_motion",
     u"Płytka została połączona lub jej łącze wróciło od czasu uruchomienia tego trybu: nic nie "
     u"jest wysyłane, dopóki nie naciśniesz Start."},
    {u"cut_out_motor", u"M{n}: wyłączony przez płytkę — naciśnij „Uruchom napęd” (ena)"},
    {u"cmd_not_sent_title", u"Nie wysłano"},
    {u"cmd_not_sent_msg",
     u"Polecenie {command} nie zostało wysłane: port płytki nie jest otwarty.\n\nSprawdź linię "
     u"połączenia i spróbuj ponownie."},
    {u"apply_risky_title", u"Zastosuj (wykryto ryzykowne zmiany)"},
    {u"apply_risky_msg",
     u"Wykryto ryzykowne zmiany (np. fpwm/dzielnik/pwmrev/Ks).\n"
     u"\n"
     u"Dla bezpieczeństwa:\n"
     u" • użyj „Wyślij do Arduino” tylko dla zmian BEZPIECZNYCH albo\n"
     u" • przytrzymaj SHIFT i kliknij „Wyślij do Arduino”, aby wysłać pełny zestaw (ryzykowne)."},
    {u"apply_risky_confirm_title", u"Zastosuj — potwierdzenie (ryzykowne)"},
    {u"apply_risky_confirm_msg",
     u"Wykryto ryzykowne zmiany (np. fpwm/dzielnik/pwmrev/Ks).\n"
     u"\n"
     u"Może to zmienić zachowanie silnika.\n"
     u"\n"
     u"Czy wysłać pełny zestaw parametrów do Arduino?"},
    {u"apply_tt_ready_safe",
     u"Zastosuj bezpieczne: wysyła tylko BEZPIECZNE zmiany (PID/PWM/limity)."},
    {u"apply_tt_ready_risky",
     u"Wykryto ryzykowne zmiany. SHIFT+klik = pełne wysłanie (ryzykowne)."},
    {u"apply_tt_blocked", u"Zastosuj zablokowane: {state} — {reason}"},
    {u"eeprom_saved_board", u"Zapisano ustawienia do EEPROM ({board})."},
    {u"verify_progress", u"Weryfikacja na płytce: {n}/{total}"},
    {u"verify_ok", u"{what} — zweryfikowano na płytce"},
    {u"verify_problems", u"{what} — {problems}"},
    {u"verify_mismatch", u"{key}: wysłano {sent}, płytka ma {held}"},
    {u"verify_no_answer", u"niezweryfikowane (brak odpowiedzi): {keys}"},
    {u"sav_sent", u"Zapis EEPROM (sav) wysłany — odczyt płytki po przerwie na zapis"},
    {u"sav_verified",
     u"Zapis EEPROM (sav) wysłany — po nim płytka nadal ma zastosowane wartości ({keys}); "
     u"samej pamięci EEPROM nie da się odczytać"},
    {u"sav_answered",
     u"Zapis EEPROM (sav) wysłany — płytka odpowiedziała po nim; od ostatniego zapisu nic nie "
     u"zastosowano (samej pamięci EEPROM nie da się odczytać)"},
    {u"sav_problems", u"Zapis EEPROM (sav) wysłany — niezgodne z tym, co zastosowano: {problems}"},
    {u"sav_no_answer",
     u"Zapis EEPROM (sav) wysłany — płytka nie odpowiedziała po nim: brak weryfikacji"},
    {u"sav_invalid_not_sent",
     u"oczekujące zmiany NIE zostały wysłane (błędne): {items}; płytka zapisuje wartości, które "
     u"już ma."},
    {u"sav_also_not_sent", u"Nie wysłano też: {keys}."},
    {u"board_lost_changes_one",
     u"{board} uruchomiła się ponownie i utraciła 1 niezapisaną zmianę: {changes}"},
    {u"board_lost_changes_few",
     u"{board} uruchomiła się ponownie i utraciła {n} niezapisane zmiany: {changes}"},
    {u"board_lost_changes_many",
     u"{board} uruchomiła się ponownie i utraciła {n} niezapisanych zmian: {changes}"},

    // Copying between boards
    {u"copy_dest_all", u"Wszystkie płytki"},
    {u"menu_copy_board_n", u"Płytka {n}"},
    {u"copy_overwrite_title", u"Kopiowanie parametrów"},
    {u"copy_overwrite_msg",
     u"{board} ma zmiany, które nie zostały wysłane. Nadpisać je parametrami źródła ({source})?"},
    {u"copy_done_to", u"Skopiowano do: {boards}"},
    {u"copy_done_none", u"Nic nie skopiowano"},

    // Profiles and closing
    {u"ini_save_all_title", u"Zapisz INI (wszystkie Arduino)"},
    {u"ini_not_regular_file", u"{file} nie jest zwykłym plikiem (to folder, potok lub urządzenie)"},
    {u"ini_too_many_sections", u"plik ma więcej niż {n} sekcji; profil ma ich kilkadziesiąt"},
    {u"ini_too_many_keys", u"plik ma więcej niż {n} kluczy; profil ma ich kilkaset"},
    {u"ini_value_too_long", u"wartość '{key}' w sekcji [{section}] jest dłuższa niż {n} znaków"},
    {u"logs_not_written", u"Nie zapisano logów: {reason}"},
    {u"unsaved_changes_title", u"Oczekujące zmiany"},
    {u"unsaved_changes_msg",
     u"Wykryto niezapisane zmiany (UI i/lub EEPROM).\n"
     u"Wybierz płytki i akcję:"},
    {u"unsaved_hdr_board", u"Płytka"},
    {u"unsaved_hdr_ui", u"Zmiany w UI"},
    {u"unsaved_hdr_eeprom", u"EEPROM niezapisany"},
    {u"yes", u"TAK"},
    {u"btn_save_eeprom_selected", u"Zapisz EEPROM (wybrane)"},
    {u"btn_save_ini_selected", u"Zapisz INI (wybrane)"},
    {u"btn_save_both_selected", u"Zapisz oba (wybrane)"},
    {u"btn_close_no_save", u"Zamknij bez zapisywania"},
    {u"btn_cancel", u"Anuluj"},
    {u"save_title", u"Zapis"},
    {u"save_no_board_selected", u"Nie wybrano żadnej płytki."},
    {u"eeprom_save_done", u"Zapis EEPROM zakończony. OK: {ok}, błędy: {fail}."},
    {u"ini_save_done", u"Zapis INI zakończony."},
    {u"save_both_done", u"Zapis zakończony. INI: OK. EEPROM OK: {ok}, błędy: {fail}."},
    {u"close_anyway_title", u"Zamknąć mimo to?"},
    {u"close_anyway_msg", u"Są oczekujące zmiany. Zamknąć mimo to?"},
    {u"eeprom_review_title", u"Zapis EEPROM"},
    {u"eeprom_review_intro",
     u"Najpierw zostaną wysłane te zmiany (klucz, wartość płytki → wartość edytora), potem "
     u"płytki zapiszą swoje parametry (sav):"},
    {u"eeprom_review_nothing", u"{board}: brak zmian do wysłania, tylko sav."},
    {u"eeprom_review_risky",
     u"{board}, nie zostaną wysłane (ryzykowne: wysyła je tylko SHIFT + „Wyślij do Arduino”; "
     u"pozostaną niezapisane): {changes}"},
    {u"eeprom_review_not_connected", u"{board}: brak połączenia, nic nie zostanie wysłane."},
    {u"eeprom_review_no_baseline",
     u"{board}: parametry nie zostały odczytane z płytki, nic nie zostanie wysłane."},
    {u"eeprom_review_invalid",
     u"{board}: nieprawidłowe wartości ({fields}), zmiany nie zostaną wysłane."},
    {u"eeprom_review_question",
     u"Wysłać te zmiany i zapisać? Nie: nic nie zostanie wysłane do żadnej płytki, a program "
     u"pozostanie otwarty."},
    {u"eeprom_review_moved",
     u"{board}: wartości zmieniły się po potwierdzeniu; nic do niej nie wysłano."},

    // UDP input: the Mode card's status lines, why the input is off, why a datagram was ignored
    {u"udp_status_not_started", u"Wejście UDP jeszcze nie zostało uruchomione"},
    {u"udp_status_opening", u"Otwieranie UDP {address}…"},
    {u"udp_status_listening", u"Nasłuch na UDP {address} · datagramy/s: {n}"},
    {u"udp_status_last_pair", u"Ostatnia para: {pair} ({age} s temu)"},
    {u"udp_status_no_pair", u"Ostatnia para: jeszcze brak"},
    {u"udp_status_last_ignored", u"Ostatnio pominięty: {reason}"},
    {u"udp_port_in_use", u"Port UDP {port} jest używany przez inny program"},
    {u"udp_bad_address", u"Wejście UDP wyłączone: {address} nie jest adresem IPv4 tego komputera"},
    {u"udp_bind_failed", u"Wejście UDP wyłączone: nie można nasłuchiwać na {address} ({reason})"},
    {u"udp_config_unreadable", u"Wejście UDP wyłączone: nie można odczytać pliku {path}"},
    {u"udp_config_bad_json",
     u"Wejście UDP wyłączone: {path} nie jest poprawnym plikiem JSON ({reason})"},
    {u"udp_config_not_object", u"Wejście UDP wyłączone: {path} nie zawiera obiektu JSON"},
    {u"udp_config_too_large", u"Wejście UDP wyłączone: plik {path} jest większy niż 1 MB"},
    {u"udp_enabled_not_bool",
     u"Wejście UDP wyłączone: „enabled” w udp_config.json musi mieć wartość true lub false"},
    {u"udp_bad_port",
     u"Wejście UDP wyłączone: port {port} nie jest liczbą całkowitą od 1 do 65535"},
    {u"udp_bad_format",
     u"Wejście UDP wyłączone: format „{format}” nie jest obsługiwany (two_ints_csv lub ints_csv)"},
    {u"udp_fields_missing",
     u"Wejście UDP wyłączone: format ints_csv wymaga „fields” w udp_config.json"},
    {u"udp_bad_fields",
     u"Wejście UDP wyłączone: wpis „{board}” w „fields” musi być numerem płytki z dwiema pozycjami "
     u"od 0 do 15"},
    {u"udp_board_not_listed",
     u"Wejście UDP wyłączone dla tej płytki: płytki {board} nie ma w „fields”"},
    {u"udp_off_disabled", u"Wejście UDP wyłączone („enabled”: false w udp_config.json)"},
    {u"udp_ignored_empty", u"pusty datagram"},
    {u"udp_ignored_too_large", u"{n} bajtów, więcej niż 4096"},
    {u"udp_ignored_missing_field", u"brak wartości na pozycji {field}"},
    {u"udp_ignored_not_number", u"wartość na pozycji {field} nie jest liczbą"},

    // Texts once shown in one language only
    {u"com_enter_number", u"Wpisz sam numer COM (np. 7)"},
    {u"com_out_of_range", u"Numer COM poza zakresem (1..256)"},
    {u"board_name_n", u"Płytka {n}"},
    {u"conn_open_failed", u"{board}: BŁĄD POŁĄCZENIA: {reason}"},
    {u"conn_io_error", u"{board}: BŁĄD WE/WY: {reason}"},
    {u"conn_link_closed", u"{board}: ROZŁĄCZONO"},
    {u"status_connected", u"połączono"},
    {u"status_disconnected", u"rozłączono"},
    {u"ini_load_all_title", u"Wczytaj INI (wszystkie Arduino)"},
    {u"ini_file_filter", u"Pliki INI (*.ini);;Wszystkie pliki (*.*)"},
    {u"ini_save_failed", u"Nie udało się zapisać pliku INI: {reason}"},
    {u"ini_load_failed", u"Nie udało się wczytać pliku INI: {reason}"},
    {u"ini_too_large", u"plik jest większy niż {n} bajtów"},
    {u"ini_loaded_status", u"Wczytano: {file}"},
    {u"ini_saved_status", u"Zapisano: {file}"},
    {u"param_not_int", u"{key}: to nie jest liczba całkowita"},
    {u"param_out_of_range", u"{key}: poza zakresem {lo}..{hi}"},
    {u"param_dependency", u"błąd zależności: {left} {op} {right}"},
    {u"field_not_int", u"{field}: wpisz liczbę całkowitą {lo}..{hi}"},
    {u"field_out_of_range", u"{field}: zakres {lo}..{hi}"},
    {u"chart_motor1", u"Silnik 1 (A)"},
    {u"chart_motor2", u"Silnik 2 (B)"},
    {u"gen_title_sine", u"Generator celu (A/B): sinus"},
    {u"gen_title_triangle", u"Generator celu (A/B): trójkąt"},
    {u"gen_title_square", u"Generator celu (A/B): prostokąt"},
    {u"gen_title_motion", u"Generator celu (A/B): ruch"},
    {u"gen_freq", u"Częstotliwość [Hz]"},
    {u"gen_amp_m1", u"Amplituda S1"},
    {u"gen_amp_m2", u"Amplituda S2"},
    {u"gen_range_m1", u"Zakres S1"},
    {u"gen_range_m2", u"Zakres S2"},
    {u"gen_center_m1", u"Środek S1"},
    {u"gen_center_m2", u"Środek S2"},
    {u"gen_phase_m2", u"Faza S2 [°]"},
    {u"gen_safety_note",
     u"Bezpieczeństwo: cele są ograniczane do 0..1023; aplikacja wysyła je z częstotliwością "
     u"~50 Hz tylko wtedy, gdy działa tryb generatora."},
    {u"fw_source_override", u"Źródło: Override (./SMC3/)"},
    {u"fw_source_bundled", u"Źródło: Wbudowany (v1.3.5)"},
    {u"fw_detected", u"Wykryto: {file}"},
    {u"fw_override_invalid", u"Override niepoprawny — używam firmware wbudowanego"},
    {u"fw_open_folder", u"Otwórz folder SMC3"},
    {u"fw_export", u"Eksportuj wbudowane do ./SMC3/"},
    {u"fw_download", u"Pobierz wbudowany ZIP"},
    {u"fw_notice",
     u"Firmware jest dostarczany „as-is”. Użytkownik odpowiada za kompatybilność i wgranie."},
    {u"fw_exported", u"Wyeksportowano do ./SMC3/"},
    {u"fw_export_failed", u"Eksport nieudany: {reason}"},
    {u"fw_zip_missing", u"Nie znaleziono wbudowanego ZIP."},
    {u"fw_download_title", u"Pobierz firmware SMC3 (ZIP)"},
    {u"fw_zip_filter", u"Pliki ZIP (*.zip);;Wszystkie pliki (*.*)"},
    {u"fw_saved", u"Zapisano."},
    {u"fw_save_failed", u"Zapis nieudany: {reason}"},
};

// Turns one language array into the hash that lookups search. begin and end form a half-open
// range, so end is not read, and equal pointers give an empty hash. The order of the rows is lost
// on the way, which is why string_keys reads the array and not this result.
QHash<QString, QString> to_hash(const Entry* begin, const Entry* end) {
  QHash<QString, QString> table;
  // The difference of the pointers is the number of rows, so room for all of them is made at once
  // and the hash need not grow while it is filled.
  table.reserve(end - begin);
  for (const Entry* e = begin; e != end; ++e) {
    // fromUtf16 is given no length and so reads up to the terminating null, copying the characters
    // into a QString. insert replaces the value of a key that is already there: if an array holds
    // the same key twice, the later row wins without any message.
    table.insert(QString::fromUtf16(e->key), QString::fromUtf16(e->text));
  }
  return table;
}

}  // namespace

// Gives the same table on each call. It is built at the first call and then stays for the rest of
// the program, so callers can keep the reference, and tr_in can hold iterators into the table
// while it searches. Static objects that are destroyed after it must not look up texts in their
// destructors.
const StringTable& strings_table() {
  // The initialisation of a local static runs once, even when several threads arrive together; the
  // others wait until it is complete. The codes must be in small letters, because tr_in
  // lower-cases the requested language before searching: a table stored as "PL" could not be
  // found. "en" has to be present as the fallback. A third language needs more than a row here,
  // since normalize_language_choice turns every code except "pl" into "en".
  static const StringTable table{
      {QStringLiteral("en"), to_hash(std::begin(kEnglish), std::end(kEnglish))},
      {QStringLiteral("pl"), to_hash(std::begin(kPolish), std::end(kPolish))},
  };
  // Returned by reference, so a lookup does not copy the outer hash; const keeps callers from
  // altering texts that other threads may be reading.
  return table;
}

// Reads the English array directly, which keeps the order of the rows and does not cause the table
// to be built. The Polish array is not consulted, so the list describes both languages only as
// long as they hold the same keys.
QStringList string_keys() {
  QStringList keys;
  // Takes the row count from the array type, so it follows when rows are added or removed.
  keys.reserve(std::size(kEnglish));
  // A key that stands twice in the array is listed twice, although the hash keeps it once. The
  // list can then be longer than the English table, so its length equals the number of English
  // texts only while the keys are unique.
  for (const Entry& e : kEnglish) keys.append(QString::fromUtf16(e.key));
  return keys;
}

}  // namespace velmarin
