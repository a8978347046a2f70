#include "profiles/close_procedure.h"

#include "board/board_controller.h"
#include "board/board_set.h"
#include "board/sending/board_commands.h"
#include "common/best_effort.h"
#include "i18n/strings.h"
#include "profiles/profiles_log.h"

namespace velmarin {
namespace {

// The board's motion loop (UDP listener, then the motion thread) ends here, after the board is
// disconnected, so that no target is queued to a worker that is going away.
void shutdown_motion(BoardController& board) {
  board.shutdown_motion();
}

EepromSavePlan plan_for(BoardController& board) {
  return plan_eeprom_save(board.shown_name(), board.has_worker(), board.changes().baseline(),
                          collect_params(board.params()));
}

// A board whose editor or baseline moved while a question or an earlier board's message box was
// open would send changes the user has not seen. Boards that send nothing but "sav" store what
// the board already holds, which is what the user chose with the button.
bool sends_unreviewed(const EepromSavePlan& now, const EepromSavePlan& reviewed) {
  return now.kind == EepromSavePlan::Kind::kSend && now.sent != reviewed.sent;
}

}  // namespace

BoardList boards_with_pending_changes(BoardSet& set) {
  BoardList out;
  for (int i = 0; i < set.size(); ++i) {
    if (set.board(i).changes().has_pending_changes()) out.push_back(&set.board(i));
  }
  return out;
}

void shutdown_boards(BoardSet& set) {
  for (int i = 0; i < set.size(); ++i) {
    BoardController& board = set.board(i);
    // A failure leaves the next step and the other boards to be shut down all the same.
    best_effort(lcProfiles(), "disconnecting a board at close", [&] { board.disconnect(); });
    best_effort(lcProfiles(), "stopping a board's motion loop at close",
                [&] { shutdown_motion(board); });
  }
  // The UDP listeners the boards shared end last: no board listens to them any more.
  set.udp_inputs().shutdown(0.6);
}

CloseChanges::CloseChanges(const BoardList& boards, Prompter& prompter, Translate translate,
                           SaveIni save_ini)
    : prompter_(prompter), translate_(std::move(translate)), save_ini_(std::move(save_ini)) {
  for (BoardController* b : boards) {
    rows_.push_back({b, b->changes().ui_dirty(), b->changes().eeprom_dirty(), true});
  }
}

QString CloseChanges::tr(const char* key, const char* fallback) const {
  return tr(QLatin1String(key), QString::fromUtf8(fallback));
}

QString CloseChanges::tr(const QString& key, const QString& fallback) const {
  QString text = fallback;
  best_effort(lcProfiles(), "translating a close-dialog text", [&] {
    if (translate_) text = translate_(key, fallback);
  });
  return text;
}

void CloseChanges::set_selected(std::size_t row, bool selected) {
  if (row < rows_.size()) rows_[row].selected = selected;
}

BoardList CloseChanges::selected_panels() const {
  BoardList out;
  for (const Row& r : rows_) {
    if (r.selected) out.push_back(r.board);
  }
  return out;
}

bool CloseChanges::warn_if_none_selected() const {
  if (!selected_panels().empty()) return false;
  prompter_.warning(tr("save_title", "Save"), tr("save_no_board_selected", "No board selected."));
  return true;
}

// Only boards whose parameters reached the board unsaved are told to store them: a board with
// editor changes alone has nothing in its working memory worth an EEPROM write.
std::vector<CloseChanges::PlannedSave> CloseChanges::plan_eeprom_saves() const {
  std::vector<PlannedSave> out;
  for (BoardController* b : selected_panels()) {
    if (b->changes().eeprom_dirty()) out.push_back({b, plan_for(*b)});
  }
  return out;
}

// Risky changes are left out with a note rather than offered behind SHIFT: a key held while
// answering a closing question is an easy accident, and the save sends only safe groups anyway,
// so the note says exactly what the wire will carry. One question covers every board, so that a
// "no" cannot leave some boards saved and others not.
bool CloseChanges::review_eeprom_saves(const std::vector<PlannedSave>& saves) {
  std::vector<EepromSavePlan> plans;
  bool edits = false;
  for (const PlannedSave& s : saves) {
    plans.push_back(s.plan);
    edits = edits || s.plan.has_edits();
  }
  if (!edits) return true;
  const QString text =
      describe_eeprom_save(plans, [this](const QString& key) { return tr(key, key); });
  if (prompter_.ask_yes_no(tr("eeprom_review_title", "Save EEPROM"), text)) return true;
  result_ = CloseResult::kCancel;
  return false;
}

CloseChanges::Counts CloseChanges::save_eeprom_of(const std::vector<PlannedSave>& saves) {
  Counts counts;
  for (const PlannedSave& s : saves) {
    bool ok = false;
    best_effort(lcProfiles(), "saving a board's EEPROM at close", [&] {
      if (sends_unreviewed(plan_for(*s.board), s.plan)) {
        prompter_.warning(tr("eeprom_review_title", "Save EEPROM"),
                          fill(tr("eeprom_review_moved",
                                  "{board}: its values changed after you "
                                  "confirmed; nothing was sent to it."),
                               {{QStringLiteral("board"), s.board->shown_name()}}));
      } else {
        ok = s.board->commands().save_eeprom(false);
      }
    });  // a failure leaves `ok` false: the board counts as not saved
    ++(ok ? counts.ok : counts.fail);
  }
  return counts;
}

bool CloseChanges::on_save_eeprom() {
  if (warn_if_none_selected()) return false;
  const std::vector<PlannedSave> saves = plan_eeprom_saves();
  if (!review_eeprom_saves(saves)) return true;  // declined: the close is cancelled
  const Counts c = save_eeprom_of(saves);
  prompter_.information(
      QStringLiteral("EEPROM"),
      fill(tr("eeprom_save_done", "EEPROM save completed. OK: {ok}, errors: {fail}."),
           {{QStringLiteral("ok"), QString::number(c.ok)},
            {QStringLiteral("fail"), QString::number(c.fail)}}));
  result_ = CloseResult::kProceed;
  return true;
}

bool CloseChanges::on_save_ini() {
  if (warn_if_none_selected()) return false;
  if (!save_ini_ || !save_ini_(selected_panels())) return false;
  prompter_.information(QStringLiteral("INI"), tr("ini_save_done", "INI save completed."));
  result_ = CloseResult::kProceed;
  return true;
}

bool CloseChanges::on_save_both() {
  if (warn_if_none_selected()) return false;
  // Reviewed before the file is written: a "no" leaves neither a file nor a board changed.
  const std::vector<PlannedSave> saves = plan_eeprom_saves();
  if (!review_eeprom_saves(saves)) return true;
  if (!save_ini_ || !save_ini_(selected_panels())) return false;  // and no EEPROM save either
  const Counts c = save_eeprom_of(saves);
  prompter_.information(
      tr("save_title", "Save"),
      fill(tr("save_both_done", "Save completed. INI: OK. EEPROM OK: {ok}, errors: {fail}."),
           {{QStringLiteral("ok"), QString::number(c.ok)},
            {QStringLiteral("fail"), QString::number(c.fail)}}));
  result_ = CloseResult::kProceed;
  return true;
}

}  // namespace velmarin
