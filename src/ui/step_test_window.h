#pragma once

#include <QDialog>
#include <QTimer>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace velmarin {

class BoardController;
class PanelHost;
class StepTestChart;
class StepTestSession;
class TextBindings;

// A board's "Step test" window: the run's settings, Run and Stop, the Kp sweep, the responses
// overlaid in a chart and the runs in a table (newest first) whose checks show or hide a run and
// whose selection of two runs compares them. Everything is decided by the board's
// StepTestSession; the window forwards and shows. Modeless, one per board, owned by the main
// window and deleted when closed; closing it stops a run that goes on. UI thread.
class StepTestWindow : public QDialog {
  Q_OBJECT
 public:
  StepTestWindow(BoardController& board, TextBindings& bindings, QWidget* main_window);
  // Shows the board's window, making it first when there is none.
  static StepTestWindow* open_for(BoardController& board, PanelHost& host);

  StepTestChart* chart() const { return chart_; }
  QTableWidget* table() const { return table_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  QWidget* build_controls(TextBindings& bindings);
  QWidget* build_sweep(TextBindings& bindings);
  void build_table();
  void run_clicked();
  void sweep_clicked();
  void refresh_table();
  void refresh_chart();
  void refresh_compare();
  void refresh_buttons();
  void on_run_finished(int index);
  QString tr_key(const char* key) const;

  BoardController& board_;
  StepTestSession& session_;
  QComboBox* motor_ = nullptr;
  QSpinBox* step_ = nullptr;
  QDoubleSpinBox* hold_ = nullptr;
  QComboBox* direction_ = nullptr;
  QPushButton* run_ = nullptr;
  QPushButton* stop_ = nullptr;
  QLineEdit* sweep_values_ = nullptr;
  QPushButton* sweep_ = nullptr;
  QLabel* status_ = nullptr;
  StepTestChart* chart_ = nullptr;
  QTableWidget* table_ = nullptr;
  QLabel* compare_ = nullptr;
  std::vector<bool> hidden_;   // per run index: unchecked in the table
  QTimer redraw_;              // coalesces live redraws
  bool session_gone_ = false;  // the board was destroyed first
};

}  // namespace velmarin
