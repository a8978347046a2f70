#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

#include "board/prompter.h"
#include "board/status_lines.h"

namespace velmarin {

class SerialBoardWorker;

// What a part of one board's logic (change tracking, editor, read-back, commands, apply state)
// needs from the board it belongs to: its name, its link, the user and the board's log. The parts
// receive this and the collaborators they use, never the controller, so each can be built and
// tested alone. The controller implements it. UI thread, unless a method says otherwise.
class BoardContext {
 public:
  virtual ~BoardContext() = default;

  // The board's own name ("Board 1"): the same in every language, as file names, INI sections
  // and logs need it. The user reads `shown_name()`.
  virtual const QString& board_name() const = 0;
  // A worker exists: the user connected (its port may still be opening, or be in an outage).
  // Any thread.
  virtual bool has_worker() const = 0;
  // The serial worker, or null. The read-back borrows its poll list. Any thread.
  virtual std::shared_ptr<SerialBoardWorker> worker() const = 0;
  // The port and speed of the present connection (for logs); empty while disconnected.
  virtual const QString& connection_port() const = 0;
  virtual int connection_baud() const = 0;
  // One word frame (value clamped to 0..65535): true when the worker queued it; false without a
  // worker or when it refused the frame (its log has the TX_DROP row). Any thread.
  virtual bool send_word(char letter, long long value) = 0;
  // One byte-pair frame (values masked to 8 bits); false without a worker or when refused.
  virtual bool send_byte_pair(char letter, long long v1, long long v2) = 0;
  // A command frame (`ena`, `sav`); false without a worker or when refused.
  virtual bool send_command(const QByteArray& frame) = 0;

  virtual Prompter& prompter() const = 0;
  // The current UI language ("en" when none is set).
  virtual QString language() const = 0;
  virtual StatusLines& status() = 0;
  virtual void write_apply_safe_log(const QString& message) const = 0;

  // The board's name in the current language ("Płytka 1").
  QString shown_name() const;
  // The text of a string-table key in the current language. (Not `tr`: QObject has one.)
  QString translate(const QString& key, std::optional<QString> default_text = std::nullopt) const;
  void post_arduino_status(const QString& message, int auto_clear_ms = 5000) {
    status().post_arduino_status(message, auto_clear_ms);
  }
  // A command that changes the board could not be queued (the port is not open): a warning box
  // naming it and a line in the apply-safe log, so nothing is reported as sent that was not.
  void report_not_sent(const QString& command);
};

// A board name ("Board 2") as `lang` says it ("Płytka 2"); a name without a number stays as it is.
QString shown_board_name(const QString& board_name, const QString& lang);

}  // namespace velmarin
