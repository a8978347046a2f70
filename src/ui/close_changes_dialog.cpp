/*
 * Asks what to do with unsaved board changes and hands the answer to a CloseChanges object, which
 * keeps the ticks, the flags and the final result. The constructor builds a table from the rows of
 * that object, then wires the buttons. A tick goes straight back to the logic under its row index.
 * A save button runs the matching save action and passes its bool to finish_if, which keeps the
 * dialog open or ends it. Cancelling in whatever way goes through the reject override, so the
 * logic hears of it before the dialog ends.
 */
#include "ui/close_changes_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "board/board_controller.h"

namespace velmarin {
namespace {

// Python-style floor division: a dialog wider than its master still lands half the difference
// to the left, rounded down.
int floor_half(int difference) {
  // Integer division rounds toward zero, so a negative difference is turned positive, rounded up
  // and negated again. For -5 this gives -((5 + 1) / 2) = -3, where plain -5 / 2 would give -2;
  // for -4 both give -2.
  return difference >= 0 ? difference / 2 : -((-difference + 1) / 2);
}

}  // namespace

// The logic is held by reference, so it must outlive the dialog: result() and selected_panels()
// still read it after the dialog has ended.
CloseChangesDialog::CloseChangesDialog(QWidget* master, CloseChanges& logic)
    : QDialog(master), logic_(logic), master_(master) {
  setWindowTitle(logic_.tr("unsaved_changes_title", "Pending changes"));
  setModal(true);
  setObjectName(QStringLiteral("close_changes_dialog"));

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(12, 12, 12, 12);
  v->setSpacing(10);
  v->setSizeConstraint(QLayout::SetFixedSize);  // not resizable: the layout decides the size
  auto* message = new QLabel(
      logic_.tr("unsaved_changes_msg",
                "Unsaved changes detected (UI and/or EEPROM).\nChoose boards and action:"),
      this);
  v->addWidget(message);
  v->addWidget(build_table());

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(6);
  save_eeprom_ = make_button("btn_save_eeprom_selected", "Save EEPROM (selected)");
  save_ini_ = make_button("btn_save_ini_selected", "Save INI (selected)");
  save_both_ = make_button("btn_save_both_selected", "Save both (selected)");
  cancel_ = make_button("btn_cancel", "Cancel");
  close_no_save_ = make_button("btn_close_no_save", "Close without saving");
  buttons->addWidget(save_eeprom_);
  buttons->addWidget(save_ini_);
  buttons->addWidget(save_both_);
  buttons->addSpacing(24);
  buttons->addStretch(1);
  buttons->addWidget(cancel_);
  buttons->addWidget(close_no_save_);
  v->addLayout(buttons);

  connect(save_eeprom_, &QPushButton::clicked, this,
          [this] { finish_if(logic_.on_save_eeprom()); });
  connect(save_ini_, &QPushButton::clicked, this, [this] { finish_if(logic_.on_save_ini()); });
  connect(save_both_, &QPushButton::clicked, this, [this] { finish_if(logic_.on_save_both()); });
  // Unlike the save actions this one returns nothing to wait for, so the dialog is accepted at
  // once.
  connect(close_no_save_, &QPushButton::clicked, this, [this] {
    logic_.on_close_no_save();
    accept();
  });
  connect(cancel_, &QPushButton::clicked, this, &CloseChangesDialog::reject);
}

QWidget* CloseChangesDialog::build_table() {
  auto* table = new QWidget(this);
  auto* grid = new QGridLayout(table);
  grid->setContentsMargins(0, 4, 0, 4);
  grid->setHorizontalSpacing(24);
  grid->setVerticalSpacing(6);
  const char* headers[][2] = {{"unsaved_hdr_board", "Board"},
                              {"unsaved_hdr_ui", "UI changes"},
                              {"unsaved_hdr_eeprom", "EEPROM not saved"}};
  for (int c = 0; c < 3; ++c) {
    auto* h = new QLabel(logic_.tr(headers[c][0], headers[c][1]), table);
    QFont bold = h->font();
    bold.setBold(true);
    h->setFont(bold);
    grid->addWidget(h, 0, c);
  }
  const QString yes = logic_.tr("yes", "YES");
  const QString no = QStringLiteral("\u2014");
  int r = 1;
  // The index i is captured below as the row's identity, so the order of the logic's rows must not
  // change while the dialog exists. Grid row r runs one ahead of i because the headers take row 0.
  for (std::size_t i = 0; i < logic_.rows().size(); ++i, ++r) {
    const CloseChanges::Row& row = logic_.rows()[i];
    auto* check = new QCheckBox(row.board->shown_name(), table);
    // Ticked before the connection is made, so that showing the initial state does not write it
    // back through set_selected.
    check->setChecked(row.selected);
    connect(check, &QCheckBox::toggled, this, [this, i](bool on) { logic_.set_selected(i, on); });
    checks_.push_back(check);
    grid->addWidget(check, r, 0);
    auto* ui = new QLabel(row.ui_dirty ? yes : no, table);
    auto* eeprom = new QLabel(row.eeprom_dirty ? yes : no, table);
    flags_.emplace_back(ui, eeprom);
    grid->addWidget(ui, r, 1);
    grid->addWidget(eeprom, r, 2);
  }
  // Column 3 holds nothing; it takes up spare width, which keeps the three real columns together
  // on the left.
  grid->setColumnStretch(3, 1);
  return table;
}

QStringList CloseChangesDialog::row_texts() const {
  QStringList rows;
  // build_table adds one entry to checks_ and one to flags_ per row, so the same index is valid in
  // both.
  for (std::size_t i = 0; i < checks_.size(); ++i) {
    rows << QStringList{checks_[i]->text(), flags_[i].first->text(), flags_[i].second->text()}.join(
        u' ');
  }
  return rows;
}

// No button is a default one: Return must not store anything on a board by accident.
QPushButton* CloseChangesDialog::make_button(const char* key, const char* fallback) {
  auto* b = new QPushButton(logic_.tr(key, fallback), this);
  // Push buttons inside a QDialog are auto-default unless told otherwise, and Return would then
  // press one of them.
  b->setAutoDefault(false);
  b->setDefault(false);
  return b;
}

// A save action also ends the dialog when the user declined its review: the close is then
// cancelled, as with the Cancel button.
void CloseChangesDialog::finish_if(bool done) {
  // An action that has not finished leaves the dialog open with its ticks unchanged, so the user
  // can choose again.
  if (!done) return;
  if (logic_.result() == CloseResult::kCancel) {
    // This is the override below, so on_cancel runs here too, even though the result is already
    // kCancel.
    reject();
  } else {
    accept();
  }
}

void CloseChangesDialog::reject() {
  // Told first, so the logic has recorded the cancel by the time QDialog::reject ends the dialog
  // and a caller reads result().
  logic_.on_cancel();
  QDialog::reject();
}

QPoint CloseChangesDialog::centered_position(const QRect& master, const QSize& size) {
  // A master at x = 100, 800 wide, puts a dialog 500 wide at 100 + 150 = 250. A dialog 805 wide
  // goes to 100 - 3 = 97.
  return {master.x() + floor_half(master.width() - size.width()),
          master.y() + floor_half(master.height() - size.height())};
}

void CloseChangesDialog::center_over_master() {
  if (!master_) return;
  // The client area's origin is mapped to the screen because a dialog is a window of its own and
  // move() takes screen coordinates for it.
  const QRect area(master_->mapToGlobal(QPoint(0, 0)), master_->size());
  move(centered_position(area, size()));
}

void CloseChangesDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!centered_) {  // once laid out; the user may move it afterwards
    // Set once and not cleared again, so a later show keeps the place the user gave the dialog.
    centered_ = true;
    center_over_master();
  }
}

}  // namespace velmarin
