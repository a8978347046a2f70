#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <optional>

namespace velmarin {

// The decisions behind the telemetry charts, kept apart from the widgets that draw them so that
// they can be checked without a screen. UI thread only.

// Horizontal lines of one motor's chart: Clip Input and Max Limits from both ends of the 0..1023
// target range. Texts that are not whole numbers count as 0; values are clamped to 0..255, the
// range a board accepts for both.
struct ConstantLines {
  int clip_low = 0, clip_high = 1023;
  int limit_low = 0, limit_high = 1023;
};
ConstantLines constant_lines(const QString& clip_text, const QString& limit_text);

// The visible time span: the last 8 s up to the newest drawn sample, never before 0.
struct ViewRange {
  double lower = 0, upper = 0;
};
ViewRange view_range(double t_last);

// Whether a tick redraws, and which charts. Redraws are at least 0.12 s apart and none happen
// while the main window moves or resizes (until 0.25 s after its last geometry change), so that
// dragging the window stays smooth; the history keeps growing meanwhile. Times are monotonic
// seconds, the same clock the main window records its geometry changes with.
class PlotRedrawGate {
 public:
  static constexpr double kMinInterval = 0.12;
  static constexpr double kSettle = 0.25;

  struct Targets {
    bool embedded = false;
    bool window = false;
    bool any() const { return embedded || window; }
  };

  // `embedded_on_screen`: "Plots in tab" is on and the embedded charts are visible now (a tab
  // that is not the current one is not). `window_open`: the separate plots window exists.
  // Records the redraw time when it says to draw.
  Targets decide(double now, double last_geometry_change, bool embedded_on_screen,
                 bool window_open);
  static bool moving(double now, double last_geometry_change) {
    return now - last_geometry_change < kSettle;
  }
  double last_redraw() const { return last_redraw_; }

 private:
  double last_redraw_ = 0;
};

// Where two stacked charts sit in their figure, in fractions of the figure: edges measured from
// the left and from the bottom, and the gap between the charts as a fraction of the figure height.
struct FigureFractions {
  double left, right, top, bottom, gap;
  static FigureFractions embedded();  // the small preview in the tab
  static FigureFractions window();    // the separate plots window
  double chart_height() const;
};
// The plotting rectangles of motor 1's chart (above) and motor 2's (below), in pixels from the
// figure's top-left corner.
std::array<QRect, 2> stacked_chart_rects(QSize figure, const FigureFractions& f);

// A chart area smaller than 80 pixels in either direction is a transient of the layout (a tab
// being built or hidden): the figure keeps its previous size instead of collapsing.
std::optional<QSize> accepted_figure_size(QSize area);

// The plots window's first size: `wanted`, but no larger than 90 % of the screen's available
// area in either direction (an empty area leaves `wanted` as it is).
QSize plots_window_size(QSize wanted, QSize available);

// "Plots in tab" as it was before the plots window was opened, so that closing the window undoes
// whatever was hidden or shown from it.
class PlotsWindowMemory {
 public:
  // Before the window opens (or is raised): remember the state unless already remembered.
  void remember(bool plots_in_tab) {
    if (!remembered_) remembered_ = plots_in_tab;
  }
  // When the window closes: the state to restore (on when nothing was remembered); forgets it.
  bool restore() {
    const bool value = remembered_.value_or(true);
    remembered_.reset();
    return value;
  }
  bool has_value() const { return remembered_.has_value(); }
  // What restore() would give, without forgetting it.
  bool peek() const { return remembered_.value_or(true); }

 private:
  std::optional<bool> remembered_;
};

}  // namespace velmarin
