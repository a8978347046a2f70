#pragma once

#include <qcustomplot.h>
#include <array>

#include "plots/plot_rules.h"
#include "plots/telemetry_history.h"

namespace velmarin {

// Two stacked line charts, motor 1 above motor 2, each with target, feedback and PWM (solid),
// Clip Input low/high (dashed) and Max Limits low/high (dotted) over a fixed 0..1023 range, and
// above each chart its title at the left and its legend at the right, outside the plotted area. The
// graphs are created once; every redraw only replaces their data and queues one replot for the
// event loop. UI thread only.
class TelemetryChart : public QCustomPlot {
  Q_OBJECT
 public:
  static constexpr int kDpi = 100;
  enum Series { kTarget = 0, kFeedback = 1, kPwm = 2 };

  // `figure_inches`: the natural size, at 100 dots per inch. `title_point_size`: 10 in the tab,
  // 11 in the plots window.
  TelemetryChart(const FigureFractions& fractions, QSizeF figure_inches, int title_point_size,
                 QWidget* parent = nullptr);

  QSize sizeHint() const override { return natural_; }
  QSize minimumSizeHint() const override { return {0, 0}; }

  // Draws `h` (at least 3 points) with the clip and limit lines of each motor and scrolls the
  // view to its last 8 s. The replot happens when the event loop is next idle.
  void set_history(const ThinnedHistory& h, const ConstantLines& motor1,
                   const ConstantLines& motor2);
  void set_series_visible(Series s, bool on);
  bool series_visible(Series s) const { return visible_[s]; }
  void set_legend_names(const QString& target, const QString& feedback, const QString& pwm);
  // The titles above the charts, motor 1's and motor 2's.
  void set_titles(const QString& motor1, const QString& motor2);
  QString title_of(int motor) const { return charts_[motor - 1].title->text(); }
  void request_redraw() { replot(rpQueuedReplot); }
  // Removes every drawn point: a new connection starts with empty charts.
  void clear_data();

  // The size the charts are laid out for; it stays as it was while the widget is squeezed under
  // 80 pixels in either direction.
  QSize figure_size() const { return figure_; }
  QCPGraph* graph_of(int motor, int index) const { return charts_[motor - 1].graphs[index]; }
  QCPLegend* legend_of(int motor) const { return charts_[motor - 1].legend; }
  QCPAxisRect* rect_of(int motor) const { return charts_[motor - 1].rect; }

 signals:
  // The chart area became visible (its tab was selected, the plots were shown).
  void shown();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct Chart {
    QCPAxisRect* rect = nullptr;
    QCPLegend* legend = nullptr;
    int legend_inset = 0;  // its index in the chart's inset layout
    QCPItemText* title = nullptr;
    std::array<QCPGraph*, 7> graphs{};
  };
  void build_chart(Chart& c, QCPAxisRect* rect, const QString& title, int title_point_size);
  void style_axis(QCPAxis* axis);
  static QCPAxisTickerFixed* y_ticker(Chart& c);
  void rebuild_legends();
  void place_legends();
  int legend_height() const;
  // Places both charts by their fractions of the current figure size; a failure keeps the
  // previous layout.
  void apply_axes_layout();
  void lay_out_axes();

  FigureFractions fractions_;
  QSize natural_;
  QSize figure_;
  std::array<Chart, 2> charts_;
  std::array<QRect, 2> plot_rects_;  // where the charts' plotted areas are, in pixels
  std::array<bool, 3> visible_{true, true, true};
  QVector<double> line_keys_{0, 0};
  QVector<double> line_values_{0, 0};
};

}  // namespace velmarin
