#include "ui/panel_plots.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "board/board_controller.h"
#include "common/best_effort.h"
#include "common/monotonic_clock.h"
#include "ui/panel_host.h"
#include "ui/plots_window.h"
#include "ui/series_box.h"
#include "ui/step_test_window.h"
#include "ui/telemetry_chart.h"
#include "ui/text_bindings.h"
#include "ui/tooltip.h"
#include "ui/ui_log.h"
#include "ui/widgets.h"

namespace velmarin {

PanelPlots::PanelPlots(BoardController& board, PanelHost& host, QObject* parent)
    : QObject(parent), board_(board), host_(host), clock_(monotonic_seconds), sample_gate_([this] {
        return board_.telemetry_fresh();
      }) {
  created_at_ = clock_();
  // A connection shows this connection's board only: nothing of an earlier one stays drawn.
  connect(&board_, &BoardController::connection_changed, this, [this](bool connected) {
    if (connected) clear_history();
  });
}

void PanelPlots::clear_history() {
  history_.clear();
  for (TelemetryChart* chart : {chart_, window_ ? window_->chart() : nullptr}) {
    if (!chart) continue;
    chart->clear_data();
    chart->request_redraw();
  }
}

PanelPlots::~PanelPlots() {
  // The window belongs to the main window, but it draws this panel's history: it goes first.
  if (window_) {
    QObject::disconnect(window_, nullptr, this, nullptr);
    delete window_.data();
  }
}

void PanelPlots::build_card_controls(QVBoxLayout* body) {
  QWidget* parent = body->parentWidget();
  auto* row = new QHBoxLayout();
  in_tab_ = host_.bindings().bind(new QCheckBox(parent), QStringLiteral("btn_plots_tab"));
  in_tab_->setChecked(show_embedded_);
  attach_tip(in_tab_, host_, QStringLiteral("tt_plots_tab"));
  // The window's toggle button names the opposite action, so it follows this check button too.
  connect(in_tab_, &QCheckBox::toggled, this, &PanelPlots::set_show_embedded);
  window_button_ =
      host_.bindings().bind(new QPushButton(parent), QStringLiteral("btn_plots_window"));
  attach_tip(window_button_, host_, QStringLiteral("tt_plots_window"));
  connect(window_button_, &QPushButton::clicked, this, &PanelPlots::open_plots_window);
  row->addWidget(in_tab_);
  row->addSpacing(10);
  row->addWidget(window_button_);
  row->addStretch(1);
  body->addLayout(row);
  // On a row of its own: the card's first row is as wide as the column allows in Polish.
  auto* step_test = host_.bindings().bind(new QPushButton(parent), QStringLiteral("btn_step_test"));
  step_test->setObjectName(QStringLiteral("btn_step_test"));
  connect(step_test, &QPushButton::clicked, this,
          [this] { StepTestWindow::open_for(board_, host_); });
  body->addSpacing(4);
  body->addWidget(step_test, 0, Qt::AlignLeft);
  body->addSpacing(6);
  auto* tip = host_.bindings().bind(muted_label({}, parent), QStringLiteral("tip_plots_restore"));
  tip->setWordWrap(true);
  body->addWidget(tip);
}

QWidget* PanelPlots::build_plot_frame(QWidget* parent) {
  frame_ = new QWidget(parent);
  frame_->setObjectName(QStringLiteral("plots_frame"));
  auto* h = new QHBoxLayout(frame_);
  h->setContentsMargins(10, 10, 10, 10);
  h->setSpacing(10);
  chart_ = new TelemetryChart(FigureFractions::embedded(), QSizeF(9.5, 2.4), 10, frame_);
  chart_->setContentsMargins(2, 2, 2, 2);
  refresh_legends(chart_);
  connect(chart_, &TelemetryChart::shown, this, [this] {
    if (show_embedded_) draw(chart_);
  });
  series_ = new SeriesBox(host_.bindings(), *chart_, frame_);
  h->addWidget(chart_, 1);
  h->addWidget(series_, 0, Qt::AlignTop);
  return frame_;
}

QWidget* PanelPlots::build_hint(QWidget* parent) {
  hint_ = new QWidget(parent);
  auto* v = new QVBoxLayout(hint_);
  v->setContentsMargins(8, 8, 0, 0);
  auto* label = host_.bindings().bind(muted_label({}, hint_), QStringLiteral("plots_preview_hint"));
  label->setWordWrap(true);
  label->setMaximumWidth(520);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  v->addWidget(label);
  v->addStretch(1);
  return hint_;
}

void PanelPlots::start() {
  apply_plot_visibility();
  // Full draws while the tab settles into its size: at the next idle moment, then three more times.
  for (int delay : {0, 120, 180, 600}) QTimer::singleShot(delay, this, &PanelPlots::draw_all_now);
}

PlotsWindow* PanelPlots::plots_window() const {
  return window_.data();
}

bool PanelPlots::embedded_on_screen() const {
  // A tab that is not the current one hides its page, so its chart is not visible either.
  return show_embedded_ && chart_ && chart_->isVisible() && !chart_->window()->isMinimized();
}

void PanelPlots::tick() {
  const double now = clock_();
  // Only what the board reports now is drawn: a board that went quiet, or a link that is down,
  // leaves a gap rather than a flat line of its last values.
  if (sample_gate_ && sample_gate_()) {
    history_.append(sample_telemetry(now - created_at_, board_.m1, board_.m2));
  }
  const auto due =
      gate_.decide(now, host_.last_geometry_change(), embedded_on_screen(), window_ != nullptr);
  draw(due.embedded ? chart_ : nullptr, due.window ? window_->chart() : nullptr);
}

void PanelPlots::draw(TelemetryChart* embedded, TelemetryChart* window) {
  if (!embedded && !window) return;
  history_.thin(thinned_);
  if (thinned_.size() < TelemetryHistory::kMinPointsToDraw) return;
  ParamFields& p = board_.params();
  const ConstantLines motor1 = constant_lines(p.v_clip1.get(), p.v_lim1.get());
  const ConstantLines motor2 = constant_lines(p.v_clip2.get(), p.v_lim2.get());
  for (TelemetryChart* chart : {embedded, window}) {
    if (!chart) continue;
    chart->set_history(thinned_, motor1, motor2);
    chart->request_redraw();
  }
}

void PanelPlots::draw_all_now() {
  best_effort(lcUi(), "drawing the plots", [&] {
    draw(embedded_on_screen() ? chart_ : nullptr, window_ ? window_->chart() : nullptr);
  });
}

void PanelPlots::apply_plot_visibility() {
  if (!frame_) return;
  best_effort(lcUi(), "showing or hiding the plots", [&] {
    frame_->setVisible(show_embedded_);
    if (hint_) hint_->setVisible(show_embedded_);
    if (rows_) {
      rows_->setRowMinimumHeight(0, show_embedded_ ? 120 : 0);
      rows_->setRowMinimumHeight(1, 360);
      rows_->setRowMinimumHeight(2, show_embedded_ ? 44 : 0);
      rows_->setRowStretch(1, 1);
    }
    if (in_tab_ && in_tab_->isChecked() != show_embedded_) {
      const QSignalBlocker block(in_tab_);
      in_tab_->setChecked(show_embedded_);
    }
    chart_->request_redraw();
  });
}

void PanelPlots::set_show_embedded(bool on) {
  show_embedded_ = on;
  apply_plot_visibility();
  refresh_window_texts();
}

void PanelPlots::open_plots_window() {
  memory_.remember(show_embedded_);
  if (window_) {
    window_->show();
    window_->raise();
    window_->activateWindow();
    return;
  }
  auto* w = new PlotsWindow(host_.bindings(), host_.host_window());
  window_ = w;
  refresh_legends(w->chart());
  refresh_window_texts();
  connect(w, &PlotsWindow::toggle_embedded_requested, this,
          [this] { set_show_embedded(!show_embedded_); });
  connect(w, &PlotsWindow::closing, this, &PanelPlots::on_window_closing);
  w->show();
  w->raise();
  w->activateWindow();
  draw(nullptr, w->chart());
}

void PanelPlots::on_window_closing() {
  window_ = nullptr;  // the window deletes itself
  show_embedded_ = memory_.restore();
  apply_plot_visibility();
}

void PanelPlots::refresh_legends(TelemetryChart* chart) {
  best_effort(lcUi(), "renaming the chart legends", [&] {
    chart->set_legend_names(board_.translate(QStringLiteral("legend_target")),
                            board_.translate(QStringLiteral("legend_feedback")),
                            board_.translate(QStringLiteral("legend_pwm")));
  });
}

void PanelPlots::refresh_window_texts() {
  if (!window_) return;
  best_effort(lcUi(), "retitling the plots window", [&] {
    window_->setWindowTitle(board_.board_name() + QStringLiteral(" — ") +
                            board_.translate(QStringLiteral("popup_plots_title")));
    window_->toggle_button()->setText(board_.translate(show_embedded_
                                                           ? QStringLiteral("btn_hide_embedded")
                                                           : QStringLiteral("btn_show_embedded")));
  });
}

void PanelPlots::apply_language() {
  if (chart_) refresh_legends(chart_);
  if (window_) {
    refresh_legends(window_->chart());
    refresh_window_texts();
  }
}

void PanelPlots::set_frame_margins(int compact_level) {
  if (!frame_ || !frame_->layout()) return;
  const int vertical = compact_level >= 1 ? 6 : 10;
  frame_->layout()->setContentsMargins(10, vertical, 10, vertical);
}

}  // namespace velmarin
