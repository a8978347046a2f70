#include "motion/tick_log.h"

#include "common/append_file.h"
#include "common/best_effort.h"
#include "common/board_number.h"
#include "common/log_dir.h"
#include "common/rounding.h"
#include "motion/motion_log.h"

namespace velmarin {

TickLog::TickLog(const QString& board_name)
    : TickLog(log_path(file_name_for(board_name)), board_number(board_name)) {}

TickLog::TickLog(QString path, QString board_number)
    : path_(std::move(path)), number_(std::move(board_number)) {}

QString TickLog::file_name_for(const QString& board_name) {
  return QStringLiteral("tick_log_Board_") + board_number(board_name) + QStringLiteral(".csv");
}

QByteArray TickLog::head() const {
  return "# TICK log: board=Board_" + number_.toUtf8() +
         "\nts_ms,ui_t_s,mode,A_10b,B_10b,fb1_raw,fb2_raw,err1_raw,err2_raw,holding,"
         "suppress_reason,sentA,sentB\n";
}

QByteArray TickLog::format_row(const TickRow& row) {
  auto opt = [](const std::optional<int>& v) { return v ? QByteArray::number(*v) : QByteArray(); };
  auto err = [](const std::optional<int>& target, int fb_raw) {
    if (!target) return QByteArray();
    return QByteArray::number(static_cast<long long>(round_half_even(*target / 4.0)) - fb_raw);
  };
  QByteArray out;
  out.reserve(96);
  out += QByteArray::number(row.ts_ms);
  out += ',';
  out += QByteArray::number(row.ui_t, 'f', 3);
  out += ',' + row.mode.toUtf8() + ',' + opt(row.a) + ',' + opt(row.b) + ',';
  out += QByteArray::number(row.fb1_raw) + ',' + QByteArray::number(row.fb2_raw) + ',';
  out += err(row.a, row.fb1_raw) + ',' + err(row.b, row.fb2_raw) + ',';
  out += (row.holding ? "1," : "0,") + row.suppress_reason.toUtf8() + ',';
  out += row.sent_a ? "1," : "0,";
  out += row.sent_b ? "1\n" : "0\n";
  return out;
}

void TickLog::append(const TickRow& row) {
  if (!enabled.load()) return;
  // The log never disturbs the loop; a failure on every tick is reported once.
  static FirstFailureOnly once;
  best_effort(lcMotion(), "keeping the tick log", once, [&] {
    rows_.push_back(format_row(row));
    rows_appended.fetch_add(1);
    while (rows_.size() > kMaxRows) {
      rows_.pop_front();
      ++dropped_;
    }
    if (row.ui_t - last_write_ui_t_ >= kBatchSeconds || rows_.size() >= kBatchRows) {
      if (write_batch()) last_write_ui_t_ = row.ui_t;
    }
  });
}

// The file is opened before the batch is put together, so an unwritable file costs one failed
// open per tick, not a copy of every row kept. The batch lands whole or not at all: a disk that
// takes only part of it has the part cut back, and every row stays for the next attempt.
bool TickLog::write_batch() {
  AppendOnce file(path_);
  if (!file.is_open()) return failed(file.error());
  const bool with_head = file.was_empty() && !head_written_;
  QByteArray data;
  if (with_head) data += head();
  if (dropped_ > 0) {
    data += "# dropped " + QByteArray::number(dropped_) + " rows (" + drop_reason_.toUtf8() + ")\n";
  }
  for (const QByteArray& r : rows_) data += r;
  if (!file.write(data)) return failed(file.error());
  if (with_head) head_written_ = true;
  rows_.clear();
  dropped_ = 0;
  trouble_.clear();
  return true;
}

bool TickLog::failed(const QString& reason) {
  if (dropped_ == 0) drop_reason_ = reason;  // once rows are given up, their cause stays
  trouble_.set(reason);
  return false;
}

}  // namespace velmarin
