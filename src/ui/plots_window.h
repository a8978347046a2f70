#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace velmarin {

class SeriesBox;
class TelemetryChart;
class TextBindings;

// A board's separate plots window: a top bar with a note and the button that shows or hides the
// embedded plots, and large charts with their own series toggles. Owned by the main window;
// deletes itself when closed. The panel's plots decide everything; the window only shows.
class PlotsWindow : public QDialog {
  Q_OBJECT
 public:
  PlotsWindow(TextBindings& bindings, QWidget* main_window);

  TelemetryChart* chart() const { return chart_; }
  QPushButton* toggle_button() const { return toggle_; }
  QLabel* info_label() const { return info_; }
  SeriesBox* series_box() const { return series_; }

 signals:
  void toggle_embedded_requested();
  void closing();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;  // Escape closes the window too

 private:
  void announce_closing();

  bool closing_announced_ = false;
  TelemetryChart* chart_ = nullptr;
  SeriesBox* series_ = nullptr;
  QPushButton* toggle_ = nullptr;
  QLabel* info_ = nullptr;
};

}  // namespace velmarin
