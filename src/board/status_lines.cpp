#include "board/status_lines.h"

#include <QTimer>
#include <cmath>

namespace velmarin {

const QString StatusLines::kArduinoIdle = QStringLiteral("Arduino: \u2014");
const QString StatusLines::kProfileIdle = QStringLiteral("Profile: \u2014");

StatusLines::StatusLines(QObject* parent)
    : QObject(parent), var_arduino_status(kArduinoIdle), var_profile_status(kProfileIdle) {}

void StatusLines::post_arduino_status(const QString& message, int auto_clear_ms) {
  var_arduino_status.set(QStringLiteral("Arduino: ") + message);
  if (auto_clear_ms == 0) return;
  const int delay = static_cast<int>(std::lround(std::max(0, auto_clear_ms) * time_scale_));
  QTimer::singleShot(delay, this, [this] { var_arduino_status.set(kArduinoIdle); });
}

void StatusLines::post_profile_status(const QString& message) {
  var_profile_status.set(QStringLiteral("Profile: ") + message);
}

}  // namespace velmarin
