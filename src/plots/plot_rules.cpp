/*
 * Holds the arithmetic of the charts: limit lines, visible time span, redraw pacing and pixel
 * layout. Apart from the redraw gate, which remembers its last redraw, the functions here depend
 * on their arguments alone.
 */
#include "plots/plot_rules.h"

#include <algorithm>
#include <cmath>

#include "common/int_text.h"

namespace velmarin {

namespace {

int clamped_byte(const QString& text) {
  const long long v = parse_int_text(text).value_or(0);
  return static_cast<int>(std::clamp<long long>(v, 0, 255));
}

}  // namespace

ConstantLines constant_lines(const QString& clip_text, const QString& limit_text) {
  ConstantLines lines;
  lines.clip_low = clamped_byte(clip_text);
  // Mirrored in the 0..1023 range: a clip of 20 gives lines at 20 and 1003, and 300 is clamped to
  // 255, giving 255 and 768.
  lines.clip_high = 1023 - lines.clip_low;
  lines.limit_low = clamped_byte(limit_text);
  lines.limit_high = 1023 - lines.limit_low;
  return lines;
}

ViewRange view_range(double t_last) {
  return {std::max(0.0, t_last - 8.0), t_last};
}

PlotRedrawGate::Targets PlotRedrawGate::decide(double now, double last_geometry_change,
                                               bool embedded_on_screen, bool window_open) {
  Targets t{embedded_on_screen, window_open};
  // A refused tick leaves last_redraw_ alone, so refusals never postpone the next redraw. Both
  // chart places share this one time.
  if (!t.any() || moving(now, last_geometry_change) || now - last_redraw_ < kMinInterval) {
    return {};
  }
  last_redraw_ = now;
  return t;
}

FigureFractions FigureFractions::embedded() {
  return {0.06, 0.985, 0.95, 0.3, 0.22};
}

FigureFractions FigureFractions::window() {
  // The space between the charts is 0.32 of a chart's height: 2h + 0.32h fills 0.08..0.93.
  const double chart = (0.93 - 0.08) / 2.32;
  return {0.07, 0.98, 0.93, 0.08, 0.32 * chart};
}

double FigureFractions::chart_height() const {
  // The floor of 0.1 keeps a chart visible when the gap and margins leave too little room.
  return std::max(0.1, (top - bottom - gap) / 2);
}

std::array<QRect, 2> stacked_chart_rects(QSize figure, const FigureFractions& f) {
  const double w = figure.width();
  const double h = figure.height();
  const double ch = f.chart_height();
  const int x = static_cast<int>(std::lround(f.left * w));
  const int width = static_cast<int>(std::lround((f.right - f.left) * w));
  const int height = static_cast<int>(std::lround(ch * h));
  // Fractions count from the bottom but pixels from the top, hence the 1 - f. With window()
  // fractions, a 1000 x 500 figure gets charts 183 high at y 35 and 277.
  const int top1 = static_cast<int>(std::lround((1 - f.top) * h));
  const int top2 = static_cast<int>(std::lround((1 - f.bottom - ch) * h));
  return {QRect(x, top1, width, height), QRect(x, top2, width, height)};
}

QSize plots_window_size(QSize wanted, QSize available) {
  if (available.isEmpty()) return wanted;
  // Each direction is limited separately: 2000 x 900 wanted on 1920 x 1080 becomes 1728 x 900.
  return wanted.boundedTo(QSize(available.width() * 9 / 10, available.height() * 9 / 10));
}

std::optional<QSize> accepted_figure_size(QSize area) {
  if (area.width() < 80 || area.height() < 80) return std::nullopt;
  return area;
}

}  // namespace velmarin
