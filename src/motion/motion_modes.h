#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "common/motor_telemetry.h"
#include "common/observable_text.h"
#include "motion/mode_settings.h"
#include "motion/motion_snapshot.h"
#include "motion/number_text.h"

namespace velmarin {

// What the mode logic reads and writes of its board; the board's owner fills it in.
struct ModesBoard {
  ObservableText& mode;  // the mode selector's text (the mode's display name)
  ModeSettings& settings;
  const MotorTelemetry& m1;
  const MotorTelemetry& m2;
  const ObservableText& clip1;  // the motors' Clip Input fields: the loop's target windows
  const ObservableText& clip2;
  std::function<QString()> language;  // the current UI language
};

// The mode logic of one board on the UI thread: what picking a mode does, the buttons of the
// Manual and generator frames, and the copy of the settings into the motion snapshot. The view
// shows the frames and texts it is told to; this class never touches a widget or the link.
class MotionModes : public QObject {
  Q_OBJECT
 public:
  MotionModes(ModesBoard board, MotionShared& shared);

  // The code of the mode the selector shows ("monitor" for anything unknown).
  QString current_code() const;
  // The string-table key of a mode's description line.
  static QString description_key(const QString& code);

  // The reaction to a mode choice; `initial` (construction, language switch) refreshes the view
  // only, without the entry actions.
  void on_mode_changed(bool initial);
  // "Stop (switch to Monitor)".
  void stop_to_monitor();
  // Copies the mode and its settings into the snapshot; stops at the first field whose text
  // cannot be converted, keeping that field and the ones after it as they were.
  void sync_motion_state_from_ui();
  // After a language switch: the selector shows the same mode under its new name.
  void refresh_mode_combo();

  void manual_set_to_feedback();
  // A step test drives `motor` (1 or 2) instead of its Manual slider, which is locked meanwhile.
  void take_manual_motor(int motor);
  // Hands the motor back with its slider at `value`, where the test left the motor's target, so
  // the next Manual tick sends nothing for it.
  void give_back_manual_motor(int motor, int value);
  void manual_center();
  void sine_set_centers_to_feedback();
  void apply_safe_defaults_for_auto_modes();

  // Starts the UDP input when UDP is picked (set by the owner of the listener).
  std::function<void()> udp_start_listener;
  // Reads the UDP input's settings for the snapshot: time-out in ms (0 gives 250) and enabled.
  std::function<std::pair<QString, bool>()> udp_settings;
  // The present opening of the board's link (TickIO::link_epoch); set by the owner.
  std::function<std::uint64_t()> link_epoch;

  // "Start": the selected generator or UDP mode moves in the present opening of the link.
  void start_motion();
  // The selected generator or UDP mode waits for Start: the link opened (or came back) since the
  // user last started it. False while there is no link.
  bool holding() const;
  // Tells the view when `holding` changed; runs with every copy into the snapshot and after
  // connects and link returns.
  void refresh_hold();

 signals:
  // The view shows the frame and the description of this mode.
  void mode_shown(const QString& code);
  void hold_changed(bool holding);

 private:
  ModesBoard board_;
  MotionShared& shared_;
  void arm();

  QString remembered_code_ = QStringLiteral("monitor");  // survives a change of language
  std::uint64_t armed_epoch_ = 0;                        // see MotionSnapshot::armed_epoch
  double armed_at_ = 0.0;
  bool shown_holding_ = false;
};

}  // namespace velmarin
