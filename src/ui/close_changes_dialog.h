#pragma once

#include <QDialog>
#include <vector>

#include "profiles/close_procedure.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace velmarin {

// The modal "Pending changes" dialog shown when the main window closes with unsaved changes: one
// row per board (ticked, with its "UI changes" and "EEPROM not saved" flags) and the save,
// close-without-saving and cancel buttons. The decisions are CloseChanges' (including the review
// of what an EEPROM save will send, asked through the prompter right after the button); this
// class shows them and forwards the presses. Not resizable; centred over the main window once laid
// out; its own close button and Escape count as Cancel. UI thread only.
class CloseChangesDialog : public QDialog {
  Q_OBJECT
 public:
  // `master`: the main window (parent, and the window the dialog is centred over).
  CloseChangesDialog(QWidget* master, CloseChanges& logic);

  CloseResult result() const { return logic_.result(); }
  BoardList selected_panels() const { return logic_.selected_panels(); }

  // Where a dialog of `size` goes over a master window's client area: centred, halves rounded
  // down.
  static QPoint centered_position(const QRect& master, const QSize& size);
  void center_over_master();

  // For tests and automation.
  QCheckBox* check(std::size_t row) const { return checks_.at(row); }
  // Each table row as shown: the board's name and its two flag texts, blank-separated.
  QStringList row_texts() const;
  QPushButton* save_eeprom_button() const { return save_eeprom_; }
  QPushButton* save_ini_button() const { return save_ini_; }
  QPushButton* save_both_button() const { return save_both_; }
  QPushButton* close_no_save_button() const { return close_no_save_; }
  QPushButton* cancel_button() const { return cancel_; }

 public slots:
  void reject() override;  // the window's close button and Escape

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* build_table();
  QPushButton* make_button(const char* key, const char* fallback);
  void finish_if(bool done);

  CloseChanges& logic_;
  QWidget* master_;
  std::vector<QCheckBox*> checks_;
  std::vector<std::pair<QLabel*, QLabel*>> flags_;  // UI changes, EEPROM not saved; per row
  QPushButton* save_eeprom_ = nullptr;
  QPushButton* save_ini_ = nullptr;
  QPushButton* save_both_ = nullptr;
  QPushButton* close_no_save_ = nullptr;
  QPushButton* cancel_ = nullptr;
  bool centered_ = false;
};

}  // namespace velmarin
