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
  // The final word on an operation (what a read-back confirmed on the board, or what went
  // wrong): shown like a status, but a reset armed by an earlier message does not clear it, so
  // the user gets its whole time to read it. Its own reset, and later messages, still do.
  void post_arduino_result(const QString& message, int auto_clear_ms);
  void post_profile_status(const QString& message);

  // Test seam: multiplies every reset delay.
  void set_time_scale(double scale) { time_scale_ = scale; }

 private:
  void show_arduino(const QString& message, int auto_clear_ms, bool result);

  double time_scale_ = 1.0;
  quint64 posts_ = 0;        // messages shown so far
  quint64 result_post_ = 0;  // the number of the result on the line; 0 when it holds none
};

}  // namespace velmarin
