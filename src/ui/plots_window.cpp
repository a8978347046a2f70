/*
 * Lays out the plots dialog and reports its end once, whichever way it ends. The toggle button
 * only passes its click on as a signal, so its text and effect are set by whoever holds the
 * window. The window frame's close button arrives in closeEvent and Escape in done; both call
 * announce_closing before the base class acts, so listeners hear of the closing while the chart
 * still exists.
 */
#include "ui/plots_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "plots/plot_rules.h"
#include "ui/series_box.h"
#include "ui/telemetry_chart.h"
#include "ui/text_bindings.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace velmarin {

PlotsWindow::PlotsWindow(TextBindings& bindings, QWidget* main_window) : QDialog(main_window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setSizeGripEnabled(true);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // The style sheet below selects by this name, which keeps the background off the child widgets.
  setObjectName(QStringLiteral("plots_window"));
  setStyleSheet(
      QStringLiteral("QDialog#plots_window { background: %1; }").arg(theme::kBase.name()));
  const QScreen* screen = main_window ? main_window->screen() : QGuiApplication::primaryScreen();
  // With no screen the size rule gets an invalid QSize (-1 by -1) instead of an area to fit into.
  resize(plots_window_size(QSize(900, 650), screen ? screen->availableGeometry().size() : QSize()));

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(10, 8, 10, 10);
  v->setSpacing(8);
  auto* bar = new QHBoxLayout();
  info_ = bindings.bind(muted_label({}, this), QStringLiteral("popup_plots_info"));
  toggle_ = new QPushButton(this);
  connect(toggle_, &QPushButton::clicked, this, &PlotsWindow::toggle_embedded_requested);
  bar->addWidget(info_);
  bar->addStretch(1);
  bar->addWidget(toggle_);
  v->addLayout(bar);

  auto* main = new QHBoxLayout();
  main->setSpacing(10);
  chart_ = new TelemetryChart(FigureFractions::window(), QSizeF(9.5, 6.5), 11, this);
  chart_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  series_ = new SeriesBox(bindings, *chart_, this);
  main->addWidget(chart_, 1);
  main->addWidget(series_, 0, Qt::AlignTop);
  v->addLayout(main, 1);
}

void PlotsWindow::announce_closing() {
  // One closing can pass here twice: done() announces, then its close() leads to closeEvent. The
  // flag is set before the signal, so a slot that closes the window again cannot repeat it.
  if (closing_announced_) return;
  closing_announced_ = true;
  emit closing();
}

void PlotsWindow::closeEvent(QCloseEvent* event) {
  announce_closing();
  QDialog::closeEvent(event);
}

void PlotsWindow::done(int result) {
  announce_closing();
  QDialog::done(result);
  close();  // a dialog that is only hidden would not be deleted
}

}  // namespace velmarin
