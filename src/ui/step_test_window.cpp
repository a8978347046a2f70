/*
 * Turns button clicks into StepTestSession calls, and the session's signals into status text,
 * button states, chart traces and table rows. The session holds the runs and belongs to the board
 * side, so a newly made window fills itself from it. The check marks live only in hidden_, indexed
 * like the session's runs, and hidden_ must be sized before refresh_table reads it. Progress of a
 * live run reaches the chart through a timer, while the table is rebuilt when the window is made
 * and when a run finishes. After the session is destroyed, session_gone_ keeps the closing
 * handlers from calling it.
 */
#include "ui/step_test_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "board/board_controller.h"
#include "i18n/strings.h"
#include "ui/panel_host.h"
#include "ui/step_test_chart.h"
#include "ui/text_bindings.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace velmarin {
namespace {

// A missing value becomes a dash, so a metric that could not be determined is not mistaken for
// zero.
QString figure(const std::optional<double>& v, int decimals) {
  return v ? QString::number(*v, 'f', decimals) : QStringLiteral("–");
}

// Gives, for example, "2 0 1 5 · 40/255 · 3 · 1": the four gains, the PWM limits, then dead and
// fpid_div.
QString params_text(const StepRun& r) {
  QStringList p;
  for (const char* key : {"kp", "ki", "kd", "ks"})
    p << QString::number(r.param(QLatin1String(key)));
  return p.join(u' ') + QStringLiteral(" · %1/%2 · %3 · %4")
                            .arg(r.param(QStringLiteral("pwmmin")))
                            .arg(r.param(QStringLiteral("pwmmax")))
                            .arg(r.param(QStringLiteral("dead")))
                            .arg(r.param(QStringLiteral("fpid_div")));
}

// Used both to name a window and to find it again, so the two can't drift apart and each board
// name leads to its own window.
QString object_name_for(const BoardController& board) {
  return QStringLiteral("step_test_window_") + board.board_name();
}

// A combo box item whose text follows the language.
void bind_item(TextBindings& bindings, QComboBox* box, int index, const QString& key) {
  bindings.add(box, key, {}, [index](QObject* w, const QString& text) {
    static_cast<QComboBox*>(w)->setItemText(index, text);
  });
}

}  // namespace

StepTestWindow* StepTestWindow::open_for(BoardController& board, PanelHost& host) {
  QWidget* main = host.host_window();
  // The lookup covers only children of the main window. Without a main window nothing is found and
  // a new, parentless window is made.
  auto* w = main ? main->findChild<StepTestWindow*>(object_name_for(board)) : nullptr;
  if (!w) w = new StepTestWindow(board, host.bindings(), main);
  w->show();
  w->raise();
  w->activateWindow();
  return w;
}

StepTestWindow::StepTestWindow(BoardController& board, TextBindings& bindings, QWidget* main_window)
    : QDialog(main_window), board_(board), session_(board.step_test()) {
  // Closing deletes the window, so the next open_for builds a fresh one, with all check marks set
  // again.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setSizeGripEnabled(true);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setObjectName(object_name_for(board));
  resize(980, 720);
  // The title needs the board's name filled in, so it gets its own setter instead of a plain bind.
  // The name is captured by value and the setter does not reach back to the board.
  bindings.add(this, QStringLiteral("step_window_title"), {},
               [name = board.board_name()](QObject* w, const QString& text) {
                 static_cast<QWidget*>(w)->setWindowTitle(fill(text, {{"board", name}}));
               });
  auto* v = new QVBoxLayout(this);
  v->addWidget(build_controls(bindings));
  v->addWidget(build_sweep(bindings));
  status_ = muted_label({}, this);
  status_->setWordWrap(true);
  v->addWidget(status_);
  chart_ = new StepTestChart(this);
  // The stretch factors 3 and 2 share spare height between the chart and the table; the other rows
  // have none.
  v->addWidget(chart_, 3);
  build_table();
  v->addWidget(table_, 2);
  compare_ = bindings.bind(muted_label({}, this), QStringLiteral("step_compare_hint"));
  compare_->setWordWrap(true);
  v->addWidget(compare_);

  redraw_.setSingleShot(true);
  redraw_.setInterval(100);
  connect(&redraw_, &QTimer::timeout, this, [this] { refresh_chart(); });
  // A running timer is left alone instead of restarted. Progress signals closer together than 100
  // ms would otherwise keep pushing the redraw back; this way the first one starts the wait and
  // the rest join it, giving at most about ten redraws a second.
  connect(&session_, &StepTestSession::progressed, this, [this] {
    if (!redraw_.isActive()) redraw_.start();
  });
  connect(&session_, &StepTestSession::run_started, this, [this] {
    const StepRun& r = session_.live().current();
    status_->setText(fill(tr_key("step_running"), {{"motor", QString::number(r.cfg.motor)},
                                                   {"from", QString::number(r.start)},
                                                   {"to", QString::number(r.end)}}));
    refresh_buttons();
  });
  connect(&session_, &StepTestSession::run_finished, this, &StepTestWindow::on_run_finished);
  connect(&session_, &StepTestSession::sweep_finished, this, [this](const QString& text) {
    status_->setText(text);
    refresh_buttons();
  });
  // The board goes before the main window when the program closes: the window goes with it.
  connect(&session_, &QObject::destroyed, this, [this] {
    // destroyed is emitted from the QObject destructor, when the StepTestSession part is already
    // gone. The flag is set first so that nothing that follows, closing included, uses the
    // dangling session_ reference.
    session_gone_ = true;
    setEnabled(false);
    hide();
    deleteLater();
  });
  // Runs made before this window opened start out visible. This must precede refresh_table, which
  // reads hidden_[i] for every run without a range check.
  hidden_.assign(session_.runs().size(), false);
  refresh_table();
  refresh_chart();
  refresh_buttons();
}

// Serves text composed at run time, such as status messages and table cells; fixed captions go
// through TextBindings instead.
QString StepTestWindow::tr_key(const char* key) const {
  return board_.translate(QLatin1String(key));
}

QWidget* StepTestWindow::build_controls(TextBindings& bindings) {
  auto* box = new QWidget(this);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(bindings.bind(new QLabel(box), QStringLiteral("step_lbl_motor")));
  motor_ = new QComboBox(box);
  // The two blank items must exist first, because bind_item only relabels the item at a given
  // index. Their order matters too: run_clicked and sweep_clicked read index 0 as motor 1 and
  // index 1 as motor 2.
  motor_->addItems({QString(), QString()});
  bind_item(bindings, motor_, 0, QStringLiteral("step_motor1"));
  bind_item(bindings, motor_, 1, QStringLiteral("step_motor2"));
  row->addWidget(motor_);
  row->addWidget(bindings.bind(new QLabel(box), QStringLiteral("step_lbl_size")));
  step_ = new QSpinBox(box);
  step_->setRange(10, 400);
  step_->setValue(100);
  row->addWidget(step_);
  row->addWidget(bindings.bind(new QLabel(box), QStringLiteral("step_lbl_hold")));
  hold_ = new QDoubleSpinBox(box);
  hold_->setRange(0.5, 10.0);
  hold_->setSingleStep(0.5);
  hold_->setDecimals(1);
  hold_->setValue(2.0);
  row->addWidget(hold_);
  row->addWidget(bindings.bind(new QLabel(box), QStringLiteral("step_lbl_direction")));
  direction_ = new QComboBox(box);
  // Index 0 is read back as an upward step, so "up" has to stay the first item.
  direction_->addItems({QString(), QString()});
  bind_item(bindings, direction_, 0, QStringLiteral("step_dir_up"));
  bind_item(bindings, direction_, 1, QStringLiteral("step_dir_down"));
  row->addWidget(direction_);
  run_ = bindings.bind(new QPushButton(box), QStringLiteral("step_btn_run"));
  run_->setObjectName(QStringLiteral("step_btn_run"));
  stop_ = bindings.bind(new QPushButton(box), QStringLiteral("step_btn_stop"));
  stop_->setObjectName(QStringLiteral("step_btn_stop"));
  connect(run_, &QPushButton::clicked, this, &StepTestWindow::run_clicked);
  connect(stop_, &QPushButton::clicked, this, [this] { session_.stop(StepAbort::kStop); });
  row->addStretch(1);
  row->addWidget(run_);
  row->addWidget(stop_);
  return box;
}

QWidget* StepTestWindow::build_sweep(TextBindings& bindings) {
  auto* box = new QWidget(this);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(bindings.bind(new QLabel(box), QStringLiteral("step_lbl_sweep")));
  sweep_values_ = new QLineEdit(box);
  sweep_values_->setPlaceholderText(QStringLiteral("200 300 400"));
  row->addWidget(sweep_values_, 1);
  sweep_ = bindings.bind(new QPushButton(box), QStringLiteral("step_btn_sweep"));
  sweep_->setObjectName(QStringLiteral("step_btn_sweep"));
  connect(sweep_, &QPushButton::clicked, this, &StepTestWindow::sweep_clicked);
  row->addWidget(sweep_);
  return box;
}

void StepTestWindow::build_table() {
  // Fourteen columns: the check mark in column 0 plus the thirteen texts of row_texts.
  table_ = new QTableWidget(0, 14, this);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // In this mode a plain click toggles a row, so two runs can be picked for comparison without
  // holding a key.
  table_->setSelectionMode(QAbstractItemView::MultiSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setStretchLastSection(true);
  connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // Only column 0 holds a check box and a run index. Changes to other cells do not affect which
    // runs are drawn.
    if (item->column() != 0) return;
    // The run index comes from the item and not from its row, since the table lists the newest run
    // first.
    const int index = item->data(Qt::UserRole).toInt();
    if (index < 0 || index >= static_cast<int>(hidden_.size())) return;
    hidden_[static_cast<std::size_t>(index)] = item->checkState() != Qt::Checked;
    refresh_chart();
  });
  connect(table_, &QTableWidget::itemSelectionChanged, this, &StepTestWindow::refresh_compare);
}

void StepTestWindow::run_clicked() {
  StepTestConfig cfg;
  cfg.motor = motor_->currentIndex() + 1;
  cfg.step = step_->value();
  cfg.hold_s = hold_->value();
  cfg.up = direction_->currentIndex() == 0;
  // An empty answer means the run was accepted. A refusal comes back as the message to show.
  const QString refused = session_.run(cfg);
  if (!refused.isEmpty()) status_->setText(refused);
  refresh_buttons();
}

void StepTestWindow::sweep_clicked() {
  StepTestConfig cfg;
  cfg.motor = motor_->currentIndex() + 1;
  cfg.step = step_->value();
  cfg.hold_s = hold_->value();
  cfg.up = direction_->currentIndex() == 0;
  QList<int> values;
  bool ok = true;
  // Commas, semicolons and white space all separate values, in any mixture: "200, 300;400" gives
  // 200, 300 and 400.
  const QStringList parts = sweep_values_->text().split(
      QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts);
  for (const QString& p : parts) {
    // One entry that is not a whole number rejects the entire list: "200 3x0" stops at the second
    // entry, and the 200 already collected is dropped below. A blank field never enters the loop,
    // so ok stays true and the list is empty anyway.
    const int v = p.toInt(&ok);
    if (!ok) break;
    values << v;
  }
  if (!ok) values.clear();  // the sweep refuses an empty list with its own message
  const QString refused = session_.sweep(cfg, values);
  if (!refused.isEmpty()) status_->setText(refused);
  refresh_buttons();
}

void StepTestWindow::on_run_finished(int index) {
  // The list grows before the table is rebuilt, so the new run has an entry and starts visible,
  // while existing check marks are kept.
  hidden_.resize(session_.runs().size(), false);
  const StepRun& r = session_.runs()[static_cast<std::size_t>(index)];
  status_->setText(r.aborted() ? fill(tr_key("step_aborted"),
                                      {{"reason", board_.translate(step_abort_key(r.abort))}})
                               : tr_key("step_result_done"));
  // A failed log is appended to the outcome instead of replacing it, so the user sees both.
  if (session_.last_log_failed())
    status_->setText(status_->text() + u' ' + tr_key("step_log_failed"));
  refresh_table();
  refresh_chart();
  refresh_buttons();
}

// Run and sweep are available exactly when Stop is not. The state is read from the session each
// time, so callers only need to call this after anything that may have changed it.
void StepTestWindow::refresh_buttons() {
  const bool busy = session_.busy();
  run_->setEnabled(!busy);
  sweep_->setEnabled(!busy);
  stop_->setEnabled(busy);
}

void StepTestWindow::refresh_chart() {
  std::vector<StepTestChart::Trace> traces;
  const auto& runs = session_.runs();
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // The range check lets a run without an entry in hidden_ count as visible.
    if (i < hidden_.size() && hidden_[i]) continue;
    // Traces point at the session's sample vectors without copying them. That holds because
    // show_traces copies the data before it returns and traces does not outlive this call.
    traces.push_back({runs[i].number, &runs[i].samples, false});
  }
  const StepTestRun& live = session_.live();
  // The live run is drawn last, in bold, whatever the check marks say. With no live run, the
  // latest stored run is bold only if it is shown: with runs 1 to 3 and run 3 unchecked, the last
  // trace is number 2, which differs from 3, so no trace is bold.
  if (live.running()) {
    traces.push_back({live.current().number, &live.current().samples, true});
  } else if (!traces.empty() && !runs.empty() && traces.back().number == runs.back().number) {
    traces.back().newest = true;
  }
  chart_->show_traces(traces);
}

namespace {

// A metric of both edges in one cell: "step / back".
QString both(const StepRun& r, const std::function<QString(const StepMetrics&)>& show) {
  // A run without a back edge shows one figure, one with it two, for example "0.120 / 0.135".
  return r.back ? show(r.out) + QStringLiteral(" / ") + show(*r.back) : show(r.out);
}

QStringList row_texts(const StepRun& r, const std::function<QString(const char*)>& tr) {
  auto osc = [](const StepMetrics& m) {
    // Oscillation is reported only for an edge that has no settling time. A frequency of 4.23 with
    // a swing of 15.4 then reads "4.2 Hz 15".
    if (m.settling_s || !m.oscillation_hz) return QStringLiteral("–");
    return QStringLiteral("%1 Hz %2")
        .arg(*m.oscillation_hz, 0, 'f', 1)
        .arg(figure(m.oscillation_p2p, 0));
  };
  // An abort takes precedence over the best mark, and a run that belongs to a sweep also names the
  // Kp it tried.
  QString result = r.aborted()
                       ? fill(tr("step_aborted"),
                              {{"reason", tr(step_abort_key(r.abort).toLatin1().constData())}})
                       : tr(r.best ? "step_result_best" : "step_result_done");
  if (r.sweep_kp) result += QStringLiteral(" (Kp %1)").arg(*r.sweep_kp);
  // The order must match the headers in refresh_table after its first one, because text c lands in
  // column c + 1.
  return {QString::number(r.number),
          r.started.toString(QStringLiteral("HH:mm:ss")),
          QStringLiteral("M%1 %2→%3").arg(r.cfg.motor).arg(r.start).arg(r.end),
          params_text(r),
          both(r, [](const StepMetrics& m) { return figure(m.rise_s, 3); }),
          both(r, [](const StepMetrics& m) { return figure(m.dead_s, 3); }),
          both(r, [](const StepMetrics& m) { return figure(m.overshoot_pct, 1); }),
          both(r, [](const StepMetrics& m) { return figure(m.settling_s, 3); }),
          both(r, [](const StepMetrics& m) { return figure(m.steady_error, 1); }),
          both(r,
               [](const StepMetrics& m) {
                 return m.peak_pwm ? QString::number(*m.peak_pwm) : QStringLiteral("–");
               }),
          both(r,
               [](const StepMetrics& m) {
                 // The stored value is a fraction, so 0.25 is shown as 25; a missing one stays
                 // missing and becomes a dash.
                 return figure(
                     m.saturation ? std::optional<double>(*m.saturation * 100) : std::nullopt, 0);
               }),
          both(r, osc),
          result};
}

}  // namespace

void StepTestWindow::refresh_table() {
  // Filling cells would otherwise emit itemChanged, and the handler for column 0 would redraw the
  // chart once for every run.
  const QSignalBlocker block(table_);
  QStringList headers{tr_key("step_col_show")};
  for (const char* key :
       {"step_col_run", "step_col_time", "step_col_motor", "step_col_params", "step_col_rise",
        "step_col_dead", "step_col_overshoot", "step_col_settling", "step_col_steady",
        "step_col_peak_pwm", "step_col_saturation", "step_col_oscillation", "step_col_result"})
    headers << tr_key(key);
  table_->setHorizontalHeaderLabels(headers);
  const auto& runs = session_.runs();
  table_->setRowCount(static_cast<int>(runs.size()));
  auto tr = [this](const char* key) { return tr_key(key); };
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // With three runs, index 2 goes to row 0 and index 0 to row 2. The index is stored in the
    // check item so that the handlers can get from a row back to its run.
    const int row = static_cast<int>(runs.size() - 1 - i);  // newest first
    auto* show = new QTableWidgetItem();
    show->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    show->setCheckState(hidden_[i] ? Qt::Unchecked : Qt::Checked);
    show->setData(Qt::UserRole, static_cast<int>(i));
    // The check cell takes the run's curve colour and so serves as the chart's legend.
    show->setBackground(StepTestChart::colour_of(runs[i].number));
    table_->setItem(row, 0, show);
    const QStringList texts = row_texts(runs[i], tr);
    for (int c = 0; c < texts.size(); ++c)
      table_->setItem(row, c + 1, new QTableWidgetItem(texts[c]));
  }
  table_->resizeColumnsToContents();
}

void StepTestWindow::refresh_compare() {
  QList<int> picked;
  // selectedRows yields table rows, which the column 0 item translates into run indices.
  for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
    if (QTableWidgetItem* item = table_->item(index.row(), 0))
      picked << item->data(Qt::UserRole).toInt();
  }
  if (picked.size() != 2) {
    compare_->setText(tr_key("step_compare_hint"));
    return;
  }
  // Sorting makes the result independent of the order of picking: rows 0 and 2 of three runs give
  // indices 2 and 0, compared as 0 and 2.
  std::sort(picked.begin(), picked.end());
  compare_->setText(session_.compare(picked[0], picked[1]));
}

void StepTestWindow::closeEvent(QCloseEvent* event) {
  // The stop comes before the base class handles the close, while the window is still whole. It is
  // skipped once the session is destroyed.
  if (!session_gone_) session_.stop(StepAbort::kClosed);
  QDialog::closeEvent(event);
}

// Escape rejects the dialog and arrives here instead of starting at closeEvent, so a run in
// progress has to be stopped on this path as well.
void StepTestWindow::done(int result) {
  if (!session_gone_) session_.stop(StepAbort::kClosed);
  QDialog::done(result);
  close();
}

}  // namespace velmarin
