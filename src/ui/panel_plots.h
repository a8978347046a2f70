#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "plots/plot_rules.h"
#include "plots/telemetry_history.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace velmarin {

class BoardController;
class PanelHost;
class PlotsWindow;
class SeriesBox;
class TelemetryChart;

// A board panel's telemetry plots: the history appended on every user-interface tick, the
// embedded charts with their series card and hint, the Plots card's controls and the separate
// plots window. Decisions (thinning, redraw throttling, restore rule) come from the core's plot
// rules; this class wires them to the widgets. Owned by the panel; UI thread only.
class PanelPlots : public QObject {
  Q_OBJECT
 public:
  using Clock = std::function<double()>;  // monotonic seconds

  PanelPlots(BoardController& board, PanelHost& host, QObject* parent = nullptr);
  ~PanelPlots() override;

  // Layout pieces, built once by the panel.
  void build_card_controls(QVBoxLayout* body);
  // The charts with their series card: the upper pane of the right column's splitter, hidden
  // with the embedded plots.
  QWidget* build_pane(QWidget* parent);
  // After the layout exists: visibility and the first full draws.
  void start();

  // One user-interface tick: append a sample and, when due, redraw what is on screen.
  void tick();
  void apply_plot_visibility();
  void open_plots_window();
  void set_show_embedded(bool on);
  bool show_embedded() const { return show_embedded_; }
  // The "Plots in tab" choice as the user made it: while the plots window is open, the state its
  // closing brings back rather than what the window changed for its own time.
  bool plots_in_tab_choice() const { return memory_.has_value() ? memory_.peek() : show_embedded_; }
  void apply_language();
  void set_frame_margins(int compact_level);

  // For tests and automation.
  void set_clock(Clock clock) { clock_ = std::move(clock); }
  // Whether a tick takes a sample: by default only while the board's answers arrive.
  void set_sample_gate(std::function<bool()> gate) { sample_gate_ = std::move(gate); }
  const TelemetryHistory& history() const { return history_; }
  TelemetryChart* embedded_chart() const { return chart_; }
  SeriesBox* embedded_series() const { return series_; }
  PlotsWindow* plots_window() const;
  QCheckBox* plots_in_tab_check() const { return in_tab_; }
  QPushButton* plots_window_button() const { return window_button_; }
  QWidget* plot_frame() const { return frame_; }
  QWidget* pane() const { return pane_; }
  bool embedded_on_screen() const;

 private:
  QWidget* build_plot_frame(QWidget* parent);
  // Thins the history once for both charts; a null chart is left as it is.
  void draw(TelemetryChart* embedded, TelemetryChart* window = nullptr);
  void draw_all_now();
  void refresh_legends(TelemetryChart* chart);
  void refresh_window_texts();
  void on_window_closing();
  void clear_history();

  BoardController& board_;
  PanelHost& host_;
  Clock clock_;
  std::function<bool()> sample_gate_;
  double created_at_ = 0;
  TelemetryHistory history_;
  ThinnedHistory thinned_;
  PlotRedrawGate gate_;
  PlotsWindowMemory memory_;
  bool show_embedded_ = true;

  QCheckBox* in_tab_ = nullptr;
  QPushButton* window_button_ = nullptr;
  QWidget* frame_ = nullptr;
  TelemetryChart* chart_ = nullptr;
  SeriesBox* series_ = nullptr;
  QWidget* pane_ = nullptr;
  QPointer<PlotsWindow> window_;
};

}  // namespace velmarin
