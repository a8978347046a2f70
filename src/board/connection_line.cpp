/*
 * Builds the text of a board's connection line and of its cut-out notice, and keeps the state that
 * decides when either must change. Connection reports replace the line outright; an opened link's
 * text is also remembered, so that the periodic silence check can append a warning to it and later
 * restore it. Cut-out flags take a separate path: the worker thread stores them in atomics and
 * queues a refresh, which turns them into text and log entries on this object's own thread.
 */
#include "board/connection_line.h"

#include <algorithm>

#include "board/params/wire.h"
#include "i18n/strings.h"

namespace velmarin {

ConnectionLine::ConnectionLine(BoardContext& board, Fields fields, MotorTelemetry& m1,
                               MotorTelemetry& m2)
    : board_(board), fields_(fields), m1_(m1), m2_(m2) {}

QString ConnectionLine::connected_text(const QString& port, int baud) const {
  QString com = port;
  // The default template already prints "COM", so "COM7" is passed as "7"; a name without that
  // prefix goes in whole.
  if (com.startsWith(QStringLiteral("COM"))) com = com.mid(3);
  return fill(board_.translate(QStringLiteral("conn_connected"),
                               QStringLiteral("{board}: CONNECTED COM{com} @ {baud}")),
              {{QStringLiteral("board"), board_.shown_name()},
               {QStringLiteral("com"), com},
               {QStringLiteral("baud"), QString::number(baud)}});
}

QString ConnectionLine::link_text(const LinkEvent& event) const {
  const char* key = nullptr;
  switch (event.kind) {
    case LinkEvent::Kind::kOpened:
      // An opening reported after a disconnect no longer has a port to name.
      if (board_.connection_port().isEmpty()) return event.text;
      return connected_text(board_.connection_port(), board_.connection_baud());
    case LinkEvent::Kind::kOpenFailed:
      key = "conn_open_failed";
      break;
    case LinkEvent::Kind::kIoError:
      key = "conn_io_error";
      break;
    case LinkEvent::Kind::kClosed:
      key = "conn_link_closed";
      break;
  }
  return fill(board_.translate(QLatin1String(key)),
              {{QStringLiteral("board"), board_.shown_name()}, {"reason", event.detail}});
}

void ConnectionLine::show_state(ConnectionState state, const QString& port, int baud) {
  const QString name = board_.shown_name();
  QString text;
  if (state == ConnectionState::kConnected && !port.isEmpty()) {
    text = connected_text(port, baud);
  } else if (state == ConnectionState::kDisconnected) {
    text = fill(board_.translate(QStringLiteral("conn_disconnected"),
                                 QStringLiteral("{board}: disconnected")),
                {{QStringLiteral("board"), name}});
  } else {
    text = fill(board_.translate(QStringLiteral("conn_idle"), QStringLiteral("{board}: idle")),
                {{QStringLiteral("board"), name}});
  }
  fields_.line.set(text);
  connect_failed_ = false;
}

void ConnectionLine::show_refusal(const QString& why) {
  fields_.line.set(board_.shown_name() + QStringLiteral(": ") + why);
  connect_failed_ = true;
}

void ConnectionLine::reset_link() {
  link_text_.clear();
  shown_silence_s_ = 0;
  fields_.warning.set(0);
}

void ConnectionLine::show_link_status(const QString& text, bool opened, bool connected) {
  fields_.line.set(text);
  if (opened) connect_failed_ = false;
  if (!connected) return;
  reset_link();  // IO ERROR or DISCONNECTED: the line says what happened, not silence
  // Set after the reset, which would otherwise clear it; a non-empty text here is what arms the
  // silence check.
  if (opened) link_text_ = text;
}

// A board that opens but says nothing (wrong sketch, wrong baud, held in reset) must not look
// like a healthy connection.
void ConnectionLine::refresh_silence(std::optional<double> quiet_since, double now) {
  int silent_s = 0;
  if (quiet_since && !link_text_.isEmpty()) {
    const double quiet = now - *quiet_since;
    // Truncation makes the count change once per whole second: 2.9 s of quiet shows 2. A start
    // time of zero counts as no silence.
    if (*quiet_since > 0.0 && quiet >= 1.0) silent_s = static_cast<int>(quiet);
  }
  // An unchanged count leaves the line alone, so an error shown there is not overwritten by the
  // next check.
  if (silent_s == shown_silence_s_) return;
  shown_silence_s_ = silent_s;
  fields_.warning.set(silent_s > 0 ? 1 : 0);
  if (link_text_.isEmpty()) return;
  fields_.line.set(silent_s == 0 ? link_text_
                                 : link_text_ + QStringLiteral(" — ") +
                                       fill(board_.translate(QStringLiteral("conn_no_answer")),
                                            {{QStringLiteral("n"), QString::number(silent_s)}}));
}

// The serial layer's own words stay first; a hint and the ports present follow, so the user sees
// what to do and which device to map.
void ConnectionLine::show_connect_error(const QString& text, PortProblem problem,
                                        const QList<PresentPort>& ports) {
  QStringList parts{text};
  const QString hint_key = port_hint_key(problem);
  if (!hint_key.isEmpty()) parts << board_.translate(hint_key);
  constexpr int kPortsOnTheLine = 3;
  parts << (ports.isEmpty() ? board_.translate(QStringLiteral("conn_ports_none"))
                            : fill(board_.translate(QStringLiteral("conn_ports_present")),
                                   {{"ports", port_list_text(ports, kPortsOnTheLine)}}));
  fields_.line.set(parts.join(QStringLiteral(" — ")));
  connect_failed_ = true;

  const QString full = ports.isEmpty() ? QStringLiteral("none") : port_list_text(ports);
  // The log gets the list without the line's limit, and only when it changed; the unset start
  // value means even a first "none" is logged.
  if (logged_ports_ != full) {
    logged_ports_ = full;
    board_.write_apply_safe_log(QStringLiteral("serial ports present: %1").arg(full));
  }
}

void ConnectionLine::note_cut_out_flags(const Frame& frame) {
  if (frame.id != 'a' && frame.id != 'b' && frame.id != wire::kDividerAnswer) return;
  const int flags = frame.v1 & 0x3;
  m1_.cut_out.store((flags & 1) != 0);
  m2_.cut_out.store((flags & 2) != 0);
  // Repeated answers with the same flags queue nothing. The initial -1 differs from every masked
  // value 0 to 3, so the first answer queues a refresh even with no motor cut out.
  if (cut_out_flags_.exchange(flags) == flags) return;
  QMetaObject::invokeMethod(
      this, [this] { refresh_cut_out_text(); }, Qt::QueuedConnection);
}

void ConnectionLine::refresh_cut_out_text() {
  // A refresh still queued when forget_cut_out ran finds -1 here, whose bits are all set; without
  // the clamp both motors would read as cut out.
  const int flags = std::max(0, cut_out_flags_.load());
  QStringList lines;
  for (int motor : {1, 2}) {
    const bool cut = (flags & (1 << (motor - 1))) != 0;
    if (cut) {
      lines << fill(board_.translate(QStringLiteral("cut_out_motor")),
                    {{"n", QString::number(motor)}});
    }
    // Compared bit by bit with what was last shown, so going from 1 to 3 logs motor 2 alone.
    if (cut != ((shown_cut_out_flags_ & (1 << (motor - 1))) != 0)) {
      board_.write_apply_safe_log(cut ? QStringLiteral("M%1: cut out by the board").arg(motor)
                                      : QStringLiteral("M%1: running again").arg(motor));
    }
  }
  shown_cut_out_flags_ = flags;
  fields_.cut_out.set(lines.join(u'\n'));
}

// Going back to -1 makes the next answer count as a change. The shown flags are zeroed without a
// log entry, so a motor reported as cut out after that is logged anew.
void ConnectionLine::forget_cut_out() {
  cut_out_flags_.store(-1);
  shown_cut_out_flags_ = 0;
  m1_.cut_out.store(false);
  m2_.cut_out.store(false);
  fields_.cut_out.set(QString());
}

}  // namespace velmarin
