/*
 * Turns a finished run into CSV text and writes it to two places: the raw samples to a file of
 * their own, then one summary row per edge to the board's shared file. The samples go first
 * because each row names their file. edge_row() and step_test_log_header() must list the same 27
 * columns in the same order.
 */
#include "board/step_test/step_test_log.h"

#include <QFileInfo>

#include "common/append_file.h"
#include "common/board_number.h"
#include "common/log_dir.h"

namespace velmarin {
namespace {

// A metric that could not be determined leaves its cell empty, so it can't be mistaken for a
// measured 0.
QString number(const std::optional<double>& v, int decimals) {
  return v ? QString::number(*v, 'f', decimals) : QString();
}

// The back row swaps from and to: a run from 500 to 600 gives "step,500,600" and "back,600,500".
QString edge_row(const StepRun& run, bool back, const StepMetrics& m, const QString& samples) {
  QStringList cells;
  cells << run.started.toString(Qt::ISODateWithMs) << QString::number(run.number)
        << QString::number(run.cfg.motor)
        << (back ? QStringLiteral("back") : QStringLiteral("step"))
        << QString::number(back ? run.end : run.start)
        << QString::number(back ? run.start : run.end) << QString::number(run.cfg.hold_s, 'f', 2);
  for (const char* key : {"kp", "ki", "kd", "ks", "pwmmin", "pwmmax", "dead", "fpid_div"})
    cells << QString::number(run.param(QLatin1String(key)));
  // Saturation is held as a fraction and written in percent, so 0.25 becomes 25.0. The result cell
  // drops the first 11 characters of the abort key, which ties it to the length of the keys'
  // common prefix.
  cells << number(m.rise_s, 3) << number(m.dead_s, 3) << number(m.overshoot_pct, 1)
        << number(m.settling_s, 3) << number(m.steady_error, 1)
        << (m.peak_pwm ? QString::number(*m.peak_pwm) : QString())
        << number(m.saturation ? std::optional<double>(*m.saturation * 100.0) : std::nullopt, 1)
        << number(m.oscillation_hz, 2) << number(m.oscillation_p2p, 1)
        << (run.aborted() ? step_abort_key(run.abort).mid(11) : QStringLiteral("done"))
        << (run.sweep_kp ? QString::number(*run.sweep_kp) : QString()) << samples;
  return cells.join(u',') + QLatin1String(kLineEnd);
}

QByteArray samples_text(const StepRun& run) {
  QByteArray out = "t_s,target,feedback,pwm";
  out += kLineEnd;
  for (const StepSample& s : run.samples) {
    out += QByteArray::number(s.t, 'f', 4) + ',' + QByteArray::number(s.target) + ',' +
           QByteArray::number(s.feedback) + ',' + QByteArray::number(s.pwm) + kLineEnd;
  }
  return out;
}

}  // namespace

QString step_test_log_path(const QString& board_name) {
  return log_path(QStringLiteral("steptest_Board_%1.csv").arg(board_number(board_name)));
}

QByteArray step_test_log_header() {
  return QByteArrayLiteral(
             "time,run,motor,edge,from,to,hold_s,kp,ki,kd,ks,pwmmin,pwmmax,dead,fpid_div,rise_s,"
             "dead_s,overshoot_pct,settling_s,steady_error,peak_pwm,saturation_pct,osc_hz,"
             "osc_p2p,result,sweep_kp,samples_file") +
         kLineEnd;
}

StepTestLogResult write_step_test_log(const QString& board_name, const StepRun& run) {
  StepTestLogResult r;
  r.samples_file = QStringLiteral("steptest_Board_%1_%2.csv")
                       .arg(board_number(board_name),
                            run.started.toString(QStringLiteral("yyyyMMdd_HHmmss_zzz")));
  {
    // A new file per run, written in one piece: whole or not at all.
    AppendOnce samples(log_path(r.samples_file));
    // was_empty() keeps a second run with the same time stamp from being appended to the first
    // one's samples.
    r.ok = samples.is_open() && samples.was_empty() && samples.write(samples_text(run));
  }
  // With the name cleared, the rows don't point to a samples file that was not written.
  if (!r.ok) r.samples_file.clear();
  QByteArray rows = edge_row(run, false, run.out, r.samples_file).toUtf8();
  if (run.back) rows += edge_row(run, true, *run.back, r.samples_file).toUtf8();
  // The append stands before "&& r.ok" so that the summary rows are still written when the samples
  // failed.
  r.ok = append_to_file(step_test_log_path(board_name), rows, step_test_log_header()) && r.ok;
  return r;
}

}  // namespace velmarin
