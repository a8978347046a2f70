// How a read-back ends: the log's closing lines, the poll list given back, the status line and
// the baseline. Part of Readback.
#include <QMutexLocker>

#include "board/params/wire.h"
#include "board/readback/readback.h"
#include "link/serial_board_worker.h"

namespace velmarin {

namespace {

QStringList distinct_first(const QStringList& items, int limit) {
  QStringList out;
  for (const QString& item : items) {
    if (!out.contains(item)) out << item;
    if (out.size() == limit) break;
  }
  return out;
}

QString py_bool(bool v) {
  return v ? QStringLiteral("True") : QStringLiteral("False");
}

QStringList motor_keys(int motor) {
  const QString m = QString::number(motor);
  QStringList keys;
  for (const char* k :
       {"kp", "ki", "kd", "ks", "pwmmin", "pwmmax", "pwmrev", "lim", "clip", "dead"}) {
    keys << QLatin1String(k) + m;
  }
  if (motor == 1) keys << QStringLiteral("fpid_div");  // motor 1's read-back answers Y too
  return keys;
}

}  // namespace

QString Readback::values_line_locked() const {
  const QString dash = QStringLiteral("\u2014");
  auto word = [&](char id) {
    const auto it = values_.find(static_cast<unsigned char>(id));
    return it == values_.end() ? dash : QString::number(it->word);
  };
  auto byte = [&](char id, bool first) {
    const auto it = values_.find(static_cast<unsigned char>(id));
    return it == values_.end() ? dash : QString::number(first ? it->v1 : it->v2);
  };
  const auto y = values_.find(static_cast<unsigned char>(wire::kDividerAnswer));
  const QString div = y == values_.end() ? dash : QString::number(wire::divider_from_answer(y->v1));
  return QStringLiteral(
             "# RB values: Kp=[%1,%2] Ki=[%3,%4] Kd=[%5,%6] PWMmin=%7 PWMmax=%8 "
             "fpwm_khz=%9 divider=%10")
      .arg(word('D'), word('E'), word('G'), word('H'), word('J'), word('K'), byte('P', true),
           byte('P', false), byte('~', true))
      .arg(div);
}

void Readback::write_summary_locked(bool ok, int received, int expected) {
  const QString board = ReadbackLog::safe_board_name(board_.board_name());
  log_.line(QStringLiteral("# RB summary: board=%1 ok=%2 received=%3/%4")
                .arg(board, py_bool(ok))
                .arg(received)
                .arg(expected));
  log_.line(values_line_locked());
  if (received != expected) {
    log_.line(QStringLiteral("# RB mismatch: board=%1 received=%2 expected=%3")
                  .arg(board)
                  .arg(received)
                  .arg(expected));
  }
  log_.flush();
  if (ok && log_.is_open()) {
    log_.remove_abort_marker();
    abort_marker_written_ = false;
    const auto zeros = std::count_if(values_.begin(), values_.end(), [](const Values& v) {
      return v.v1 == 0 && v.v2 == 0 && v.word == 0;
    });
    if (zeros >= 8) {
      warnings_
          << QStringLiteral("many 0/0/0 frames: %1/16 (possible partial/no response)").arg(zeros);
    }
  }
  if (!warnings_.isEmpty()) {
    log_.line(QStringLiteral("# RB warnings: ") +
              distinct_first(warnings_, 12).join(QStringLiteral(", ")));
  }
  log_.line(QStringLiteral("# RB finish: ok=%1 received=%2").arg(py_bool(ok)).arg(received));
  log_.flush();
}

namespace {

// The dependency and range rules of the editor, applied to values the board reported.
QStringList rule_errors(const ParamSet& values) {
  ParamFields scratch;
  for (const QString& key : kParamKeys) {
    if (ObservableText* field = scratch.field(key)) field->set(values.value(key));
  }
  return collect_params(scratch).errors;
}

}  // namespace

ParamSet Readback::board_values() const {
  ParamSet values = answered_;
  for (const QString& key : kParamKeys) {
    if (!values.contains(key) && start_values_.contains(key)) {
      values.set(key, start_values_.value(key));
    }
  }
  return values;
}

void Readback::finish(bool ok, const QList<char>& missing) {
  if (verify_) {
    finish_verification(ok);
    return;
  }
  timeout_timer_.stop();
  active_.store(false);
  const int received = received_count();
  const int expected = static_cast<int>(effective_ids().size());
  const int motor = motor_filter_;
  motor_filter_ = 0;
  // A complete read-back takes what the board holds, even values this tool would not send: the
  // user then sees them as invalid fields instead of having nothing to compare against.
  const QStringList outside = ok && motor == 0 ? rule_errors(board_values()) : QStringList();
  const QString outside_text =
      outside.isEmpty() ? QString()
                        : QStringLiteral("board holds values outside this tool's rules: ") +
                              outside.join(QStringLiteral("; "));
  {
    QMutexLocker lock(&lock_);
    if (log_.is_open()) {
      if (!outside_text.isEmpty()) log_.line(QStringLiteral("# RB ") + outside_text);
      write_summary_locked(ok, received, expected);
    }
    log_.close();
  }
  if (auto worker = board_.worker(); worker && saved_poll_cmds_)
    worker->set_poll_cmds(*saved_poll_cmds_);

  if (ok) {
    QString status = QStringLiteral("Read-Back: OK (%1/%2)").arg(received).arg(expected);
    if (!outside.isEmpty()) {
      status += QStringLiteral(" \u2014 board holds values outside this tool's rules: ") +
                outside.mid(0, 2).join(QStringLiteral("; "));
    }
    board_.post_arduino_status(status, outside.isEmpty() ? 8000 : 20000);
    finish_baseline(motor, outside_text);
    if (motor == 0 && kept_) report_lost_changes();
  } else if (received == 0) {
    board_.post_arduino_status(QStringLiteral("Read-Back: not supported (0/%1)").arg(expected),
                               12000);
  } else {
    QStringList ids;
    for (char id : missing) ids << QString(QChar(static_cast<unsigned char>(id)));
    board_.post_arduino_status(QStringLiteral("Read-Back: incomplete (%1/%2) missing: %3")
                                   .arg(received)
                                   .arg(expected)
                                   .arg(ids.join(u',')),
                               12000);
  }
  kept_.reset();
  if (ok) unfinished_kept_.clear();  // an incomplete read-back leaves them to the next one
  finish_editor_state();
  start_next_queued();
}

void Readback::finish_baseline(int motor, const QString& outside_text) {
  ChangeTracker& changes = changes_;
  if (motor == 0) {
    changes.take_read_back(board_values(), fpwm_other_khz_);
    board_.write_apply_safe_log(QStringLiteral("baseline captured from Read-Back OK"));
    if (!outside_text.isEmpty()) board_.write_apply_safe_log(outside_text);
  } else if (!changes.has_baseline()) {
    // A one-motor read-back cannot vouch for the other motor: without a baseline to update
    // there is nothing it may capture.
    board_.write_apply_safe_log(
        QStringLiteral("baseline NOT captured (motor %1 read back alone, no baseline to update)")
            .arg(motor));
  } else {
    ParamSet updated = *changes.baseline();
    for (const QString& key : motor_keys(motor)) {
      if (answered_.contains(key)) updated.set(key, answered_.value(key));
    }
    changes.set_baseline(updated);
    board_.write_apply_safe_log(
        QStringLiteral("baseline updated for motor %1 from Read-Back OK").arg(motor));
  }
}

// Whatever way a read-back ended, the badge and the highlights are brought up to date, and the
// editor counts as unchanged only when nothing in it differs from what the board holds.
void Readback::finish_editor_state() {
  changes_.refresh_dirty_from_baseline();
  changes_.schedule_pending_highlight(10);
  changes_.request_evaluation(10);
}

}  // namespace velmarin
