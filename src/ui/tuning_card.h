#pragma once

#include <QGroupBox>
#include <QHash>
#include <QMap>
#include <QString>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmarin {

class BoardController;
class ObservableText;
class PanelHost;
class ScrollHost;

// The tuning card of a board panel: the arrow step multiplier and, in a scrolling canvas, the
// twelve-row grid with one column per motor. Each cell is ◀, entry, ⟲ (only while the value
// differs from the baseline), ▶. Only shows state and forwards actions to the board's editor and
// change tracking.
class TuningCard : public QGroupBox {
  Q_OBJECT
 public:
  TuningCard(BoardController& board, PanelHost& host, QWidget* parent = nullptr);
  ~TuningCard() override;

  void refresh_caption();
  // The names a screen reader says for each cell ("Kp, motor 1", "Decrease Kp, motor 1"), and the
  // reasons of invalid values in the entries' descriptions and tooltips, in the current language.
  void refresh_accessible_names();
  ScrollHost* scroll_host() const { return scroll_; }

  struct Cell {
    QString key;  // parameter key the cell is registered under
    QLineEdit* entry = nullptr;
    QPushButton* dec = nullptr;
    QPushButton* reset = nullptr;
    QPushButton* inc = nullptr;
    ObservableText* field = nullptr;
    QString spec;         // the row's editor spec key
    bool mirror = false;  // motor 2's divider: shows the board's one divider, read-only
    QString param;        // what a person calls the row: "Kp", "PWM min"
    int motor = 1;
  };
  const std::vector<Cell>& cells() const { return cells_; }
  // The cell of `key` in motor column `motor` (1 or 2), or null.
  const Cell* cell(const QString& key, int motor) const;
  QComboBox* step_combo() const { return step_; }
  // Why the entry's text is not a valid value; empty while it is valid.
  QString invalid_reason(const QLineEdit* entry) const;
  // What the entry says about itself beyond its row's tooltip: why its text is not a valid value,
  // else why finishing an entry changed its value, else nothing.
  QString entry_hint(const QLineEdit* entry) const;
  // Finishes the entry that holds the keyboard focus, as leaving it would (an Apply press that
  // does not take the focus, the button being disabled, still judges finished values).
  void finish_focused_entry();

 protected:
  void wheelEvent(QWheelEvent* event) override;

 private:
  struct Row {
    const char* label;
    const char* key1;
    const char* key2;
    const char* spec;
    const char* tooltip;
  };
  QWidget* build_grid();
  QWidget* build_motor_header(int motor);
  QWidget* build_cell(const Row& row, int motor);
  void update_pending();
  void update_invalid();
  QString hint_for(const ObservableText* field) const;
  void commit(const Cell& cell);

  BoardController& board_;
  PanelHost& host_;
  QComboBox* step_ = nullptr;
  QLabel* step_label_ = nullptr;
  ScrollHost* scroll_ = nullptr;
  std::vector<Cell> cells_;
  QMap<QWidget*, int> cell_motor_;
  QHash<const ObservableText*, QString> invalid_;
  // The entries' focus and key handlers: removed first when the card goes, since a focused
  // entry loses its focus while the card's children are destroyed.
  std::vector<QObject*> entry_filters_;
};

}  // namespace velmarin
