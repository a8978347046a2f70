// The main window's close procedure: the unsaved-changes question, then the orderly shutdown of
// every board.
#include <QScopedValueRollback>

#include "app/app.h"
#include "app/app_log.h"
#include "common/best_effort.h"
#include "ui/close_changes_dialog.h"

namespace velmarin {

void App::on_close_request() {
  if (closing_ || close_request_running_) return;
  const QScopedValueRollback running(close_request_running_, true);
  const BoardList pending = boards_with_pending_changes(*boards_);
  if (!pending.empty() && !confirm_close(pending)) return;
  // From here on the program ends, whatever fails: every board is disconnected (its worker
  // joined) and its motion loop stopped before the window goes.
  shutdown_boards(*boards_);
  best_effort(lcApp(), "keeping the user's choices", [this] { save_user_settings(); });
  closing_ = true;
  close();
}

// True when the program may end. The dialog's own failure falls back to a plain question, so a
// broken dialog can neither trap the user nor drop their changes unasked.
bool App::confirm_close(const BoardList& pending) {
  std::optional<CloseResult> result;
  try {
    CloseChanges logic(
        pending, prompter_,
        [this](const QString& key, const QString& fallback) {
          return boards_->translate(key, fallback);
        },
        [this](const BoardList& boards) { return profiles_->save_all_profiles_prompt(boards); });
    result = close_dialog_runner_ ? close_dialog_runner_(logic) : run_close_dialog(logic);
  } catch (...) {
    log_caught(lcApp(), "the unsaved-changes dialog");
    result.reset();
  }
  if (!result) {
    return prompter_.ask_ok_cancel(translate(QStringLiteral("close_anyway_title")),
                                   translate(QStringLiteral("close_anyway_msg")));
  }
  return *result == CloseResult::kProceed || *result == CloseResult::kCloseNoSave;
}

std::optional<CloseResult> App::run_close_dialog(CloseChanges& logic) {
  CloseChangesDialog dialog(this, logic);
  dialog.exec();
  return dialog.result();
}

}  // namespace velmarin
