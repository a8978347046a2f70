#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <deque>
#include <optional>

#include "common/log_health.h"

namespace velmarin {

// One row of the tick log: what a connected motion tick sent, or why it sent nothing.
struct TickRow {
  qint64 ts_ms = 0;   // wall clock, ms since the Unix epoch
  double ui_t = 0.0;  // wall seconds since the panel was created
  QString mode;       // the mode's code ("sine"), not its translated name
  std::optional<int> a;
  std::optional<int> b;
  int fb1_raw = 0;
  int fb2_raw = 0;
  bool holding = false;
  QString suppress_reason;
  bool sent_a = false;
  bool sent_b = false;
};

// The tick log of one board, tick_log_Board_<n>.csv. Rows wait in memory and go to the file in
// batches (every 0.5 s of ui time, or at 200 rows), the file opened and closed per batch so that
// the 20 ms cadence never waits for the disk in most ticks. A batch that cannot be written stays
// in memory for the next attempt (a batch lands whole or not at all, so no row is ever torn or
// written twice); while the file stays unwritable, only the newest kMaxRows rows are kept and the
// gap is stated in the file, "# dropped N rows (reason)", once writing works again. While batches
// fail, the log's LogTrouble tells the main window.
// Used by the motion thread alone, apart from `enabled` and `rows_appended`.
class TickLog {
 public:
  static constexpr std::size_t kBatchRows = 200;
  static constexpr double kBatchSeconds = 0.5;
  static constexpr std::size_t kMaxRows = 30000;  // ten minutes at 50 ticks a second

  explicit TickLog(const QString& board_name);
  // A log at an explicit path (tests).
  TickLog(QString path, QString board_number);

  static QString file_name_for(const QString& board_name);
  static QByteArray format_row(const TickRow& row);
  QByteArray head() const;

  // Adds a row and writes the batch when it is due. Never fails.
  void append(const TickRow& row);

  const QString& path() const { return path_; }
  std::size_t buffered() const { return rows_.size(); }
  qint64 dropped() const { return dropped_; }

  std::atomic<bool> enabled{true};       // var_ticklog_enabled
  std::atomic<qint64> rows_appended{0};  // rows handed in while enabled, ever

 private:
  bool write_batch();
  // Keeps the reason of a failed write; false.
  bool failed(const QString& reason);

  QString path_;
  QString number_;
  std::deque<QByteArray> rows_;
  qint64 dropped_ = 0;   // rows given up since the last successful write
  QString drop_reason_;  // why the file could not be written when the first of them was given up
  LogTrouble trouble_;
  double last_write_ui_t_ = 0.0;
  bool head_written_ = false;
};

}  // namespace velmarin
