#include "ui/panel_plots.h"

#include <QCheckBox>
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
        // Until the board's first telemetry of this connection the motors' values are defaults
        // (a read-back's answers make the link fresh before any position arrives).
        return board_.telemetry_fresh() &&
               (board_.feedback_reported(1) || board_.feedback_reported(2));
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
  // The restore tip goes with the button it is about, not on a line of its own in the column.
  Tooltip::attach(window_button_, [this] {
    return host_.translate(QStringLiteral("tt_plots_window")) + QStringLiteral("\n\n") +
           host_.translate(QStringLiteral("tip_plots_restore"));
  });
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
}

QWidget* PanelPlots::build_pane(QWidget* parent) {
  pane_ = new QWidget(parent);
  pane_->setObjectName(QStringLiteral("plots_pane"));
  auto* v = new QVBoxLayout(pane_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addWidget(build_plot_frame(pane_), 1);
  return pane_;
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
  // What the preview is, said where the eye already is: a line of its own would cost the tuning
  // grid a row on a laptop screen.
  attach_tip(chart_, host_, QStringLiteral("plots_preview_hint"));
  connect(chart_, &TelemetryChart::shown, this, [this] {
    if (show_embedded_) draw(chart_);
  });
  series_ = new SeriesBox(host_.bindings(), *chart_, frame_);
  h->addWidget(chart_, 1);
  h->addWidget(series_, 0, Qt::AlignTop);
  return frame_;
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
    // Hiding the pane hides the splitter's handle too: the tuning card takes the whole column.
    if (pane_) pane_->setVisible(show_embedded_);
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
    chart->set_titles(board_.translate(QStringLiteral("chart_motor1")),
                      board_.translate(QStringLiteral("chart_motor2")));
  });
}

void PanelPlots::refresh_window_texts() {
  if (!window_) return;
  best_effort(lcUi(), "retitling the plots window", [&] {
    window_->setWindowTitle(board_.shown_name() + QStringLiteral(" — ") +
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
