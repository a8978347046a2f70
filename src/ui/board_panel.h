#pragma once

#include <QHash>
#include <QTimer>
#include <QWidget>
#include <optional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class QSplitter;

namespace velmarin {

class BoardController;
class ModeCard;
class PanelHost;
class PanelPlots;
class ScrollHost;
class TuningCard;

// One board's tab: the scrolling left column with the Connection, Plots, Mode, Actions and
// Profiles cards, and the right column with the tuning card. Builds widgets, binds them to the
// board controller's fields and forwards user actions; holds no board logic of its own.
class BoardPanel : public QWidget {
  Q_OBJECT
 public:
  BoardPanel(BoardController& board, PanelHost& host, QWidget* parent = nullptr);
  ~BoardPanel() override;

  BoardController& board() { return board_; }

  // 2 below 820 pixels of window height, 1 below 950, else 0 (0 when the height is unknown).
  static int compact_level_for_height(int height);
  int compact_level() const;
  void set_compact(int level);
  int current_compact_level() const { return compact_; }

  // Height of the charts above the tuning card, in pixels (the splitter's upper pane). Setting
  // it keeps at least kMinPlotHeight for the charts and 120 pixels for the tuning card.
  static constexpr int kMinPlotHeight = 120;  // the series card and two readable charts
  int plot_height() const;
  void set_plot_height(int height);

  // Texts that are not registered bindings: connection line, COM label, tuning caption.
  void apply_language();
  void rebuild_copy_board_menu();
  void copy_board_to_selected();

  // For tests and automation.
  ModeCard* mode_card() const { return mode_card_; }
  QPushButton* apply_button() const { return apply_button_; }
  QLineEdit* com_entry() const { return com_entry_; }
  QComboBox* copy_dest_combo() const { return copy_dest_; }
  TuningCard* tuning_card() const { return tuning_; }
  ScrollHost* left_scroll() const { return left_scroll_; }
  QSplitter* splitter() const { return splitter_; }
  QLabel* badge() const { return badge_; }
  QWidget* card_title(const QString& key) const { return card_titles_.value(key); }
  PanelPlots& plots() const { return *plots_; }

  // The panel's periodic user-interface tick: first 80 ms after construction, then 80 ms after
  // each run ends, whatever happened in it. Copies the Mode card into the motion snapshot, then
  // appends to the plot history and redraws when due.
  static constexpr int kUiTickMs = 80;
  void ui_tick();

 signals:
  // The user dragged the splitter: the charts are now `height` pixels tall.
  void plot_height_chosen(int height);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build_layout();
  QWidget* build_right_column();
  QWidget* build_left_column();
  QWidget* add_card(QVBoxLayout* column, const QString& title_key, QVBoxLayout** body);
  void build_connection_card(QVBoxLayout* body);
  void build_plots_card(QVBoxLayout* body);
  void build_mode_card(QVBoxLayout* body);
  void build_actions_card(QVBoxLayout* body);
  void build_profiles_card(QVBoxLayout* body);
  QPushButton* button(const QString& key, const QString& tip_key, QWidget* parent);
  void tip(QWidget* widget, const QString& key);
  void update_apply_widgets();
  void request_apply(bool shift_held);
  void run_compact_pass();

  BoardController& board_;
  PanelHost& host_;
  int compact_ = -1;
  QTimer compact_timer_;
  PanelPlots* plots_ = nullptr;
  QTimer ui_tick_timer_;

  QGridLayout* frame_layout_ = nullptr;
  QWidget* frame_ = nullptr;
  ScrollHost* left_scroll_ = nullptr;
  QSplitter* splitter_ = nullptr;
  std::optional<int> wanted_plot_height_;  // set before the splitter had its size
  TuningCard* tuning_ = nullptr;
  QLineEdit* com_entry_ = nullptr;
  QLabel* com_label_ = nullptr;
  QPushButton* apply_button_ = nullptr;
  QLabel* badge_ = nullptr;
  QComboBox* copy_dest_ = nullptr;
  QHash<QString, QString> copy_dest_map_;
  QHash<QString, QWidget*> card_titles_;
  QWidget* host_window_ = nullptr;
  ModeCard* mode_card_ = nullptr;
};

}  // namespace velmarin
