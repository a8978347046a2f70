/*
 * Both Arduino posting calls share one function that numbers each message, so a delayed reset can
 * tell whether a result newer than itself holds the line.
 */
#include "board/status_lines.h"

#include <QTimer>
#include <cmath>

namespace velmarin {

const QString StatusLines::kArduinoIdle = QStringLiteral("Arduino: \u2014");
const QString StatusLines::kProfileIdle = QStringLiteral("Profile: \u2014");

StatusLines::StatusLines(QObject* parent)
    : QObject(parent), var_arduino_status(kArduinoIdle), var_profile_status(kProfileIdle) {}

void StatusLines::post_arduino_status(const QString& message, int auto_clear_ms) {
  show_arduino(message, auto_clear_ms, false);
}

void StatusLines::post_arduino_result(const QString& message, int auto_clear_ms) {
  show_arduino(message, auto_clear_ms, true);
}

void StatusLines::show_arduino(const QString& message, int auto_clear_ms, bool result) {
  const quint64 post = ++posts_;
  // A plain status stores 0 and so ends the protection of the result it replaces: after result 3
  // and then status 4, the reset armed by message 2 clears the line.
  result_post_ = result ? post : 0;
  var_arduino_status.set(QStringLiteral("Arduino: ") + message);
  if (auto_clear_ms == 0) return;
  // A negative delay counts as 0, which resets on the next event loop pass.
  const int delay = static_cast<int>(std::lround(std::max(0, auto_clear_ms) * time_scale_));
  QTimer::singleShot(delay, this, [this, post] {
    if (result_post_ > post) return;  // a result posted after this message stays
    var_arduino_status.set(kArduinoIdle);
  });
}

void StatusLines::post_profile_status(const QString& message) {
  var_profile_status.set(QStringLiteral("Profile: ") + message);
}

}  // namespace velmarin
