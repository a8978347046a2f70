#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <optional>

#include "board/board_context.h"
#include "common/motor_telemetry.h"
#include "common/observable_int.h"
#include "common/observable_text.h"
#include "link/frame.h"
#include "link/link_event.h"
#include "link/port_diagnosis.h"

namespace velmarin {

enum class ConnectionState { kIdle, kConnected, kDisconnected };

// What the connection card says about a board's link: the connection line (idle, connected,
// disconnected, the link's own words, a board that stays silent, a failed open with a hint and
// the ports present) and the motors the board has cut out. It writes the controller's observable
// fields; the controller tells it what happened. UI thread, except `note_cut_out_flags`.
class ConnectionLine : public QObject {
  Q_OBJECT
 public:
  struct Fields {
    ObservableText& line;     // the connection line
    ObservableText& cut_out;  // one line per motor the board has cut out; empty when none
    ObservableInt& warning;   // 1 while the line warns that the board does not answer
  };
  ConnectionLine(BoardContext& board, Fields fields, MotorTelemetry& m1, MotorTelemetry& m2);

  // The user's side of the link: idle, connected to `port`, or disconnected.
  void show_state(ConnectionState state, const QString& port, int baud);
  // A connect refused before any port was touched ("Board 1: <why>").
  void show_refusal(const QString& why);
  // The line for the link's report in the user's language ("Płytka 1: BŁĄD WE/WY: …"); the
  // worker's own `text` stays English for the logs.
  QString link_text(const LinkEvent& event) const;
  // The link's own report (CONNECTED, IO ERROR, DISCONNECTED); `connected`: the user's connection
  // still stands, so an opened port is watched for silence.
  void show_link_status(const QString& text, bool opened, bool connected);
  // A failed open: the serial layer's words first, then a hint and the ports this machine offers.
  void show_connect_error(const QString& text, PortProblem problem,
                          const QList<PresentPort>& ports);
  // Every quarter second while connected: `quiet_since` is when the board last answered (or the
  // port opened), nothing while the port is closed. After a second of silence the line says so.
  void refresh_silence(std::optional<double> quiet_since, double now);
  // The last connect was refused or its port did not open, and no open has followed.
  bool connect_failed() const { return connect_failed_; }
  // Connect and disconnect: no link text, no warning.
  void reset_link();

  // Worker thread: the low bits of v1 in `a`, `b` and `Y` answers say which motors the board has
  // cut out (bit 0 motor 1, bit 1 motor 2); the motors' flags follow at once, the text on the UI
  // thread.
  void note_cut_out_flags(const Frame& frame);
  void refresh_cut_out_text();
  // What a board reported about its motors says nothing once the link is gone.
  void forget_cut_out();

 private:
  QString connected_text(const QString& port, int baud) const;

  BoardContext& board_;
  Fields fields_;
  MotorTelemetry& m1_;
  MotorTelemetry& m2_;
  QString link_text_;  // the link's own connection line while its port is open
  int shown_silence_s_ = 0;
  bool connect_failed_ = false;
  std::optional<QString> logged_ports_;  // the port list last written to the apply-safe log
  std::atomic<int> cut_out_flags_{-1};   // bits of the last a/b/Y answer; -1 before the first
  int shown_cut_out_flags_ = 0;          // what the connection card and the log last said
};

}  // namespace velmarin
