#pragma once

#include <QObject>

#include "common/observable_text.h"

namespace velmarin {

// The board's two status lines: "Arduino: ..." (with timed resets) and "Profile: ...".
// UI thread only.
class StatusLines : public QObject {
  Q_OBJECT
 public:
  explicit StatusLines(QObject* parent = nullptr);

  static const QString kArduinoIdle;  // "Arduino: —"
  static const QString kProfileIdle;  // "Profile: —"

  ObservableText var_arduino_status;
  ObservableText var_profile_status;

  // Shows "Arduino: <message>". A non-zero auto_clear_ms arms a reset to "Arduino: —". Resets are
  // never cancelled: an earlier reset also clears a later message that asked for none.
  void post_arduino_status(const QString& message, int auto_clear_ms = 5000);
  void post_profile_status(const QString& message);

  // Test seam: multiplies every reset delay.
  void set_time_scale(double scale) { time_scale_ = scale; }

 private:
  double time_scale_ = 1.0;
};

}  // namespace velmarin
