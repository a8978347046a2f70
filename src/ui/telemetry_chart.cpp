#include "ui/telemetry_chart.h"

#include "common/best_effort.h"
#include "ui/theme.h"
#include "ui/ui_log.h"

namespace velmarin {

namespace {

// The ten-colour categorical cycle that line charts traditionally use, taken in creation order,
// so target, feedback and PWM read blue, orange and green, and each constant line keeps its own.
const std::array<QColor, 7> kSeriesColours = {QColor(0x1f, 0x77, 0xb4), QColor(0xff, 0x7f, 0x0e),
                                              QColor(0x2c, 0xa0, 0x2c), QColor(0xd6, 0x27, 0x28),
                                              QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
                                              QColor(0xe3, 0x77, 0xc2)};

constexpr double kYMax = 1023;

}  // namespace

TelemetryChart::TelemetryChart(const FigureFractions& fractions, QSizeF figure_inches,
                               int title_point_size, QWidget* parent)
    : QCustomPlot(parent),
      fractions_(fractions),
      natural_(qRound(figure_inches.width() * kDpi), qRound(figure_inches.height() * kDpi)),
      figure_(natural_) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setBackground(theme::kCardAlt);
  setAutoAddPlottableToLegend(false);
  // Data lines without antialiasing: a fraction of the cost, and at 1 to 2 pixels wide on a
  // dark background the difference barely shows.
  setNotAntialiasedElements(QCP::aePlottables | QCP::aeGrid | QCP::aeAxes);
  setPlottingHint(QCP::phCacheLabels, true);

  plotLayout()->setMargins(QMargins());
  plotLayout()->setRowSpacing(0);
  build_chart(charts_[0], axisRect(), QStringLiteral("Motor 1 (A)"), title_point_size);
  auto* second = new QCPAxisRect(this);
  plotLayout()->addElement(1, 0, second);
  build_chart(charts_[1], second, QStringLiteral("Motor 2 (B)"), title_point_size);
  rebuild_legends();
  apply_axes_layout();
}

void TelemetryChart::build_chart(Chart& c, QCPAxisRect* rect, const QString& title,
                                 int title_point_size) {
  c.rect = rect;
  rect->setAutoMargins(QCP::msNone);
  rect->setMinimumMargins(QMargins());
  rect->setMinimumSize(1, 1);
  for (QCPAxis::AxisType t : {QCPAxis::atBottom, QCPAxis::atLeft}) style_axis(rect->axis(t));
  rect->axis(QCPAxis::atLeft)->setRange(0, kYMax);
  QSharedPointer<QCPAxisTickerFixed> y_ticks(new QCPAxisTickerFixed);
  y_ticks->setScaleStrategy(QCPAxisTickerFixed::ssNone);
  y_ticks->setTickStep(250);
  rect->axis(QCPAxis::atLeft)->setTicker(y_ticks);
  rect->axis(QCPAxis::atBottom)->ticker()->setTickCount(8);
  rect->axis(QCPAxis::atBottom)->setRange(0, 8);

  static const Qt::PenStyle kStyles[7] = {Qt::SolidLine, Qt::SolidLine, Qt::SolidLine, Qt::DashLine,
                                          Qt::DashLine,  Qt::DotLine,   Qt::DotLine};
  for (int i = 0; i < 7; ++i) {
    QCPGraph* g = addGraph(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
    QPen pen(kSeriesColours[i], i < 3 ? 1.6 : 1.5, kStyles[i]);
    g->setPen(pen);
    g->setAntialiased(false);
    g->setAdaptiveSampling(false);  // at most 450 points: nothing to gain
    c.graphs[i] = g;
  }

  c.legend = new QCPLegend;
  // Placed freely so that it can stand above the plotted area, beside the title (place_legends).
  // The first chart's inset layout also holds the plot's own (unused) legend, and its 12-pixel
  // margins would shift ours into the chart: ours is placed against the chart itself.
  rect->insetLayout()->setMargins(QMargins());
  rect->insetLayout()->addElement(c.legend, QRectF(0.7, -0.3, 0.3, 0.3));
  c.legend_inset = rect->insetLayout()->elementCount() - 1;
  c.legend->setLayer(QStringLiteral("legend"));
  // One row, in the band above the chart where the title stands.
  c.legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
  c.legend->setWrap(0);
  c.legend->setFont(theme::base_font(8));
  c.legend->setTextColor(theme::kText);
  c.legend->setBrush(QColor(0x11, 0x1c, 0x2d, 210));
  c.legend->setBorderPen(QPen(theme::kCardBorder));
  c.legend->setIconSize(18, 8);
  c.legend->setMargins(QMargins(5, 2, 5, 2));
  c.legend->setRowSpacing(0);
  c.legend->setColumnSpacing(8);

  c.title = new QCPItemText(this);
  c.title->setClipToAxisRect(false);
  c.title->position->setAxisRect(rect);
  c.title->position->setType(QCPItemPosition::ptAxisRectRatio);
  c.title->position->setCoords(0, 0);
  c.title->setPositionAlignment(Qt::AlignLeft | Qt::AlignBottom);
  c.title->setPadding(QMargins(0, 0, 0, 2));
  c.title->setText(title);
  c.title->setColor(theme::kText);
  c.title->setFont(theme::base_font(title_point_size));
}

QCPAxisTickerFixed* TelemetryChart::y_ticker(Chart& c) {
  return static_cast<QCPAxisTickerFixed*>(c.rect->axis(QCPAxis::atLeft)->ticker().data());
}

void TelemetryChart::style_axis(QCPAxis* axis) {
  const QPen line(theme::kMuted);
  axis->setBasePen(line);
  axis->setTickPen(line);
  axis->setSubTickPen(line);
  axis->setTickLabelColor(theme::kMuted);
  axis->setTickLabelFont(theme::base_font(8));
  axis->setLabelColor(theme::kMuted);
  axis->grid()->setPen(QPen(QColor(0x2a, 0x37, 0x4b), 1, Qt::DotLine));
  axis->grid()->setZeroLinePen(Qt::NoPen);
  axis->grid()->setSubGridVisible(false);
}

void TelemetryChart::set_history(const ThinnedHistory& h, const ConstantLines& motor1,
                                 const ConstantLines& motor2) {
  if (h.size() < TelemetryHistory::kMinPointsToDraw) return;
  const ViewRange range = view_range(h.t.back());
  // Two points draw a horizontal line as well as a point per sample would.
  line_keys_[0] = h.t.front();
  line_keys_[1] = h.t.back();
  const ConstantLines* lines[2] = {&motor1, &motor2};
  for (int m = 0; m < 2; ++m) {
    Chart& c = charts_[m];
    const int base = m * 3;
    for (int i = 0; i < 3; ++i) {
      c.graphs[i]->setData(h.t, h.values[base + i], true);
    }
    const int levels[4] = {lines[m]->clip_low, lines[m]->clip_high, lines[m]->limit_low,
                           lines[m]->limit_high};
    for (int i = 0; i < 4; ++i) {
      line_values_[0] = line_values_[1] = levels[i];
      c.graphs[3 + i]->setData(line_keys_, line_values_, true);
    }
    c.rect->axis(QCPAxis::atBottom)->setRange(range.lower, range.upper);
  }
}

void TelemetryChart::clear_data() {
  for (Chart& c : charts_) {
    for (QCPGraph* g : c.graphs) g->data()->clear();
  }
}

void TelemetryChart::set_series_visible(Series s, bool on) {
  visible_[s] = on;
  for (Chart& c : charts_) c.graphs[s]->setVisible(on);
  rebuild_legends();
  request_redraw();
}

void TelemetryChart::set_legend_names(const QString& target, const QString& feedback,
                                      const QString& pwm) {
  const QString names[3] = {target, feedback, pwm};
  for (Chart& c : charts_) {
    for (int i = 0; i < 3; ++i) c.graphs[i]->setName(names[i]);
  }
  rebuild_legends();
  request_redraw();
}

void TelemetryChart::set_titles(const QString& motor1, const QString& motor2) {
  charts_[0].title->setText(motor1);
  charts_[1].title->setText(motor2);
  request_redraw();
}

void TelemetryChart::rebuild_legends() {
  for (Chart& c : charts_) {
    c.legend->clearItems();
    for (int i = 0; i < 3; ++i) {
      if (visible_[i]) c.graphs[i]->addToLegend(c.legend);
    }
    c.legend->setVisible(c.legend->itemCount() > 0);
  }
  place_legends();
}

// Each legend stands right-aligned in the band above its chart, outside the plotted area, so it
// never covers the data however short the chart is. The inset layout places it in fractions of
// the chart's rectangle; the fractions follow from the legend's size in pixels.
void TelemetryChart::place_legends() {
  for (std::size_t m = 0; m < charts_.size(); ++m) {
    const QRect r = plot_rects_[m];
    if (r.width() <= 0 || r.height() <= 0) continue;
    const Chart& c = charts_[m];
    const QSize size = c.legend->minimumOuterSizeHint();
    const double w = std::min(1.0, double(size.width()) / r.width());
    const double h = double(size.height()) / r.height();
    const double above = 2.0 / r.height();  // two pixels clear of the chart's frame
    c.rect->insetLayout()->setInsetRect(c.legend_inset, QRectF(1.0 - w, -h - above, w, h));
  }
}

int TelemetryChart::legend_height() const {
  return charts_[0].legend->minimumOuterSizeHint().height();
}

void TelemetryChart::apply_axes_layout() {
  static FirstFailureOnly once;  // a resize drag lays out many times
  best_effort(lcUi(), "laying out the charts", once, [this] { lay_out_axes(); });
}

void TelemetryChart::lay_out_axes() {
  auto rects = stacked_chart_rects(figure_, fractions_);
  // Motor 1's title stands above its chart; in a short figure the top fraction leaves less room
  // than one line of text, so the chart gives up those pixels rather than cut the title off.
  const int title_room =
      std::max(QFontMetrics(charts_[0].title->font()).height(), legend_height()) + 2;
  if (rects[0].top() < title_room && rects[0].height() > title_room) {
    rects[0].setTop(title_room);
  }
  // The same for the value labels on a narrow figure: "1000" must fit left of the charts.
  const QCPAxis* values = charts_[0].rect->axis(QCPAxis::atLeft);
  const int label_room =
      QFontMetrics(values->tickLabelFont()).horizontalAdvance(QStringLiteral("1000")) +
      values->tickLabelPadding() + values->tickLengthOut() + 4;
  for (QRect& r : rects) {
    if (r.left() < label_room && r.width() > 2 * label_room) r.setLeft(label_room);
  }
  const int w = figure_.width();
  const int h = figure_.height();
  // The rows meet halfway between the charts; each chart sits inside its row by its margins.
  const int split = (rects[0].bottom() + 1 + rects[1].top()) / 2;
  plotLayout()->setRowStretchFactors({double(std::max(1, split)), double(std::max(1, h - split))});
  charts_[0].rect->setMargins(QMargins(rects[0].left(), rects[0].top(), w - rects[0].right() - 1,
                                       split - rects[0].bottom() - 1));
  // Short charts get fewer value labels so that they stay readable.
  const double step = rects[1].height() < 120 ? 500 : 250;
  for (Chart& c : charts_) y_ticker(c)->setTickStep(step);
  charts_[1].rect->setMargins(QMargins(rects[1].left(), rects[1].top() - split,
                                       w - rects[1].right() - 1, h - rects[1].bottom() - 1));
  plot_rects_ = rects;
  place_legends();
}

void TelemetryChart::resizeEvent(QResizeEvent* event) {
  const auto accepted = accepted_figure_size(event->size());
  if (!accepted) return;  // keep the previous figure until the area is usable again
  figure_ = *accepted;
  apply_axes_layout();
  QCustomPlot::resizeEvent(event);
  request_redraw();
}

void TelemetryChart::showEvent(QShowEvent* event) {
  QCustomPlot::showEvent(event);
  emit shown();
  request_redraw();
}

}  // namespace velmarin
