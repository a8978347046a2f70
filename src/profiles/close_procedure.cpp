#include "profiles/close_procedure.h"

#include "board/board_controller.h"
#include "board/board_set.h"
#include "i18n/strings.h"

namespace velmarin {
namespace {

// The board's motion loop (UDP listener, then the motion thread) ends here, after the board is
// disconnected, so that no target is queued to a worker that is going away.
void shutdown_motion(BoardController& board) {
  board.shutdown_motion();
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
    try {
      board.disconnect();
    } catch (...) {
      // the motion loop and the other boards are still shut down
    }
    try {
      shutdown_motion(board);
    } catch (...) {
    }
  }
  // The UDP listeners the boards shared end last: no board listens to them any more.
  set.udp_inputs().shutdown(0.6);
}

CloseChanges::CloseChanges(const BoardList& boards, Prompter& prompter, Translate translate,
                           SaveIni save_ini)
    : prompter_(prompter), translate_(std::move(translate)), save_ini_(std::move(save_ini)) {
  for (BoardController* b : boards) {
    rows_.push_back({b, b->changes().ui_dirty, b->changes().eeprom_dirty, true});
  }
}

QString CloseChanges::tr(const char* key, const char* fallback) const {
  const QString k = QLatin1String(key);
  const QString f = QString::fromUtf8(fallback);
  try {
    return translate_ ? translate_(k, f) : f;
  } catch (...) {
    return f;
  }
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
CloseChanges::Counts CloseChanges::save_eeprom_of_selected() {
  Counts counts;
  for (BoardController* b : selected_panels()) {
    if (!b->changes().eeprom_dirty) continue;
    bool ok = false;
    try {
      ok = b->commands().save_eeprom(false);
    } catch (...) {
      ok = false;
    }
    ++(ok ? counts.ok : counts.fail);
  }
  return counts;
}

bool CloseChanges::on_save_eeprom() {
  if (warn_if_none_selected()) return false;
  const Counts c = save_eeprom_of_selected();
  prompter_.information(
      QStringLiteral("EEPROM"),
      fill(tr("eeprom_save_done", "EEPROM save completed. OK: {ok}, errors: {fail}."),
           {{QStringLiteral("ok"), QString::number(c.ok)},
            {QStringLiteral("fail"), QString::number(c.fail)}}));
  result_ = CloseResult::Proceed;
  return true;
}

bool CloseChanges::on_save_ini() {
  if (warn_if_none_selected()) return false;
  if (!save_ini_ || !save_ini_(selected_panels())) return false;
  prompter_.information(QStringLiteral("INI"), tr("ini_save_done", "INI save completed."));
  result_ = CloseResult::Proceed;
  return true;
}

bool CloseChanges::on_save_both() {
  if (warn_if_none_selected()) return false;
  if (!save_ini_ || !save_ini_(selected_panels())) return false;  // and no EEPROM save either
  const Counts c = save_eeprom_of_selected();
  prompter_.information(
      tr("save_title", "Save"),
      fill(tr("save_both_done", "Save completed. INI: OK. EEPROM OK: {ok}, errors: {fail}."),
           {{QStringLiteral("ok"), QString::number(c.ok)},
            {QStringLiteral("fail"), QString::number(c.fail)}}));
  result_ = CloseResult::Proceed;
  return true;
}

}  // namespace velmarin
