#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "profiles/all_boards_ini.h"
#include "profiles/eeprom_save_plan.h"

namespace velmarin {

class BoardSet;
class Prompter;

// The boards whose editor or EEPROM holds unsaved changes, in tab order.
BoardList boards_with_pending_changes(BoardSet& set);

// Ends every board in tab order: disconnect (its serial worker stopped and joined), then its
// motion loop; then the UDP listeners the boards shared. A failure on one board does not keep
// the others running.
void shutdown_boards(BoardSet& set);

// How the close dialog ended: a save action ran, the user closed without saving, or the user
// stays (Cancel, the dialog's own close button). None while it is open.
enum class CloseResult { kNone, kProceed, kCloseNoSave, kCancel };

// What the unsaved-changes dialog does, apart from its widgets: the boards it lists with their
// flags as they were when it opened, which of them are ticked, and the three save actions with
// their summary boxes. An EEPROM save first shows what each board will be sent and asks once for
// all of them: at close time the editors may hold values the user never reviewed (a copy from
// another board, say), and the save must not store them unseen. UI thread only.
class CloseChanges {
 public:
  struct Row {
    BoardController* board;
    bool ui_dirty;      // as when the dialog opened
    bool eeprom_dirty;  // as when the dialog opened
    bool selected = true;
  };
  // The text of a string-table key in the current language, `fallback` when it has none.
  using Translate = std::function<QString(const QString& key, const QString& fallback)>;
  // The all-boards save prompt for the given boards; true when a file was written.
  using SaveIni = std::function<bool(const BoardList&)>;

  CloseChanges(const BoardList& boards, Prompter& prompter, Translate translate, SaveIni save_ini);

  const std::vector<Row>& rows() const { return rows_; }
  void set_selected(std::size_t row, bool selected);
  // The ticked boards, in tab order.
  BoardList selected_panels() const;

  // Each save action returns true when it has finished the dialog: result Proceed, or Cancel when
  // the user declined the EEPROM review (nothing was sent, the program goes on running); false
  // when the dialog stays open (nothing ticked, or no INI file written).
  bool on_save_eeprom();
  bool on_save_ini();
  bool on_save_both();
  void on_close_no_save() { result_ = CloseResult::kCloseNoSave; }
  void on_cancel() { result_ = CloseResult::kCancel; }
  CloseResult result() const { return result_; }

  QString tr(const char* key, const char* fallback) const;
  QString tr(const QString& key, const QString& fallback) const;

  // What "Save EEPROM" would do now for every ticked board with eeprom_dirty, in tab order.
  struct PlannedSave {
    BoardController* board;
    EepromSavePlan plan;
  };
  std::vector<PlannedSave> plan_eeprom_saves() const;

 private:
  struct Counts {
    int ok = 0;
    int fail = 0;
  };
  bool warn_if_none_selected() const;
  // True when the saves may go ahead: nothing to review, or the user said yes.
  bool review_eeprom_saves(const std::vector<PlannedSave>& saves);
  Counts save_eeprom_of(const std::vector<PlannedSave>& saves);

  std::vector<Row> rows_;
  Prompter& prompter_;
  Translate translate_;
  SaveIni save_ini_;
  CloseResult result_ = CloseResult::kNone;
};

}  // namespace velmarin
