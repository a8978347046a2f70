#pragma once

#include <QFrame>
#include <QGroupBox>
#include <QTimer>
#include <QWidget>
#include <array>

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace velmarin {

class BoardController;
class ObservableInt;
class PanelHost;

// The content of a board's Mode card: the mode selector, the description line and the frame of
// the selected mode (Manual targets, or the generator settings). Shows the board's mode state
// and forwards picks and button presses to its MotionModes; holds no mode logic itself.
class ModeCard : public QWidget {
  Q_OBJECT
 public:
  ModeCard(BoardController& board, PanelHost& host, QWidget* parent = nullptr);

  // After a language switch: the selector's entries in the new language, the same mode selected.
  void apply_language();
  // The UDP input's status lines (UDP mode only); called by the panel's UI tick.
  void refresh_udp_status();

  // For tests and automation.
  QComboBox* combo() const { return combo_; }
  QLabel* description() const { return description_; }
  QWidget* manual_frame() const { return manual_frame_; }
  QWidget* generator_frame() const { return generator_frame_; }
  QLabel* udp_status() const { return udp_status_; }
  QLabel* feedback_label(int motor) const { return manual_row(motor).feedback; }
  QLabel* value_label(int motor) const { return manual_row(motor).value; }
  QSlider* manual_slider(int motor) const { return manual_row(motor).slider; }
  // "Holding — press Start to move" and its Start button; shown while the mode waits for Start.
  QWidget* hold_row() const { return hold_row_; }
  QPushButton* start_button() const { return start_button_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // One motor's line in the Manual frame: its target slider, the target and the feedback.
  struct ManualRow {
    QString label_key;  // the row's label, also what a screen reader calls the slider
    QSlider* slider = nullptr;
    QLabel* value = nullptr;
    QLabel* feedback = nullptr;
  };
  const ManualRow& manual_row(int motor) const { return manual_[motor == 1 ? 0 : 1]; }

  void refresh_slider_names();
  void build_selector(QVBoxLayout* v);
  void build_hold_row(QVBoxLayout* v);
  QWidget* build_manual_frame();
  QWidget* build_generator_frame();
  QGridLayout* build_generator_grid();
  QSlider* bound_slider(ObservableInt& value, int max, QWidget* parent);
  ManualRow add_manual_row(QVBoxLayout* v, const QString& key, ObservableInt& value);
  void rebuild_combo();
  void show_mode(const QString& code);
  void refresh_manual_labels();
  void refresh_feedback_labels();
  void wrap_manual_tip();

  BoardController& board_;
  PanelHost& host_;
  QComboBox* combo_ = nullptr;
  QWidget* hold_row_ = nullptr;
  QPushButton* start_button_ = nullptr;
  QWidget* mode_panel_ = nullptr;
  QLabel* description_ = nullptr;
  QFrame* manual_frame_ = nullptr;
  QGroupBox* generator_frame_ = nullptr;
  std::array<ManualRow, 2> manual_;  // motor 1, motor 2
  QWidget* manual_buttons_ = nullptr;
  QLabel* manual_tip_ = nullptr;
  QLabel* udp_status_ = nullptr;  // shown in UDP mode
  QTimer feedback_pump_;          // 120 ms, re-armed after every run
};

}  // namespace velmarin
