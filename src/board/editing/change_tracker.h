#pragma once

#include <QObject>
#include <QSet>
#include <QTimer>
#include <optional>

#include "board/board_context.h"
#include "board/params/params.h"

namespace velmarin {

// How the editor's values relate to what the board is taken to hold: the baseline, the two
// "unsaved" flags, the pending state per key (what the editor highlights and offers to reset),
// and the clip-versus-limit rule. UI thread only.
class ChangeTracker : public QObject {
  Q_OBJECT
 public:
  ChangeTracker(BoardContext& board, ParamFields& params);

  // The editor changed since the last capture, apply, read-back or INI save.
  bool ui_dirty() const { return ui_dirty_; }
  // Parameters reached the board's working memory but not its EEPROM.
  bool eeprom_dirty() const { return eeprom_dirty_; }
  // Key -> value of what this tool changed in the board's working memory since the last EEPROM
  // save, as the board reported it afterwards. A board that restarts loses these; a fresh
  // read-back that contradicts one of them shows that it did.
  const ParamSet& applied_unsaved() const { return applied_unsaved_; }
  // Values from an INI file are loaded and not yet applied, read back over or found equal.
  bool ini_loaded_pending() const { return ini_loaded_pending_; }
  // While set, writes to the fields are not edits (bulk writers set it around their writes).
  bool suppress_dirty() const { return suppress_dirty_; }
  bool has_pending_changes() const { return ui_dirty_ || eeprom_dirty_; }

  // --- what happened, as the code that made it happen tells it ---
  // The user (or a writer acting for them: copy, INI load) changed the editor.
  void note_edited() { ui_dirty_ = true; }
  // The editor's values were taken somewhere that keeps them (an INI save): nothing unsaved.
  void note_editor_captured() { ui_dirty_ = false; }
  // Values were loaded from an INI file into the editor and wait to be applied.
  void note_ini_loaded();
  // Every frame of a send was queued: the editor's values are on their way to the board's
  // working memory, which its EEPROM does not hold yet.
  void note_editor_sent();
  // A send stopped part way: frames that did go out may have changed the board's working
  // values (the editor stays unsent).
  void note_partly_sent() { eeprom_dirty_ = true; }
  // Clears the INI-pending state and logs why ("INI_PENDING_CLEARED <why>"); nothing when it was
  // not set.
  void clear_ini_pending(const QString& why);
  // The board's values were read and stand for what it holds: ui_dirty becomes whether the
  // editor differs from them.
  void refresh_dirty_from_baseline();
  // What this tool changed in the board's working memory, as the board now reports it.
  void set_applied_unsaved(const ParamSet& applied) { applied_unsaved_ = applied; }
  // A new connection knows of nothing applied.
  void forget_applied() { applied_unsaved_ = ParamSet(); }
  // The board stored its working values in EEPROM (it answered after `sav`).
  void note_saved_to_eeprom();
  // The board restarted from its EEPROM: what was applied is gone and nothing unsaved is left.
  // True when that cleared the EEPROM marker.
  bool note_board_restarted();
  // Ask for the apply state to be evaluated (kNow: at once, synchronously).
  static constexpr int kNow = -1;
  void request_evaluation(int delay_ms = 120) { emit evaluation_requested(delay_ms); }
  // A bulk writer changed many fields at once (a restore): highlights and the apply state follow.
  void note_bulk_write();
  // Keys of `current` whose text differs from the baseline (all of them without a baseline).
  QStringList diff_from_baseline(const ParamSet& current) const;

  const std::optional<ParamSet>& baseline() const { return baseline_; }
  bool has_baseline() const { return baseline_.has_value(); }
  // Replaces the baseline; highlight refresh after 10 ms. Callers log and evaluate themselves.
  void set_baseline(const ParamSet& params);
  // A full read-back's values: the baseline, the board's other PWM timer, and INI values are no
  // longer pending over them.
  void take_read_back(const ParamSet& params, std::optional<int> fpwm_other_khz);
  void clear_baseline();

  // The board's second PWM frequency (its other timer) from the last read-back that got an
  // answer to `~`; a PWM-frequency frame carries it unchanged. Cleared with the baseline.
  const std::optional<int>& fpwm_other_khz() const { return fpwm_other_khz_; }
  void set_fpwm_other_khz(std::optional<int> khz) { fpwm_other_khz_ = khz; }

  // Some field's text means another value than the baseline's (or the baseline lacks the key).
  // Texts that are not numbers count as different; false without a baseline.
  bool editor_differs_from_baseline();
  // Keys whose field holds anything but the baseline's value (invalid texts included), in key
  // order; empty without a baseline. These are the user's pending edits.
  QStringList edited_keys();

  void schedule_pending_highlight(int delay_ms = 40);
  bool highlight_pending() const { return highlight_timer_.isActive(); }
  void update_pending_highlights();
  bool is_pending(const QString& key) const { return pending_.contains(key); }
  const QSet<QString>& pending_keys() const { return pending_; }

  // Writes the baseline's text of `key` into `field` (an edit like any other).
  void reset_param_to_baseline(const QString& key, ObservableText& field);

  // Clip Input must not lie below Max Limits of the same motor. Runs when an entry is finished
  // (the tuning editor's commit and steps) and on every write of a bulk writer (while
  // suppress_dirty is set), never on a keystroke: a half-typed number is not a value yet. Both
  // texts must be whole numbers (digits only), else the rule waits. Both are held to 0..255; the
  // written field is rewritten when that changed it, and a clip below the limit becomes the
  // limit. Returns the clip's new value when it was raised to the limit.
  std::optional<long long> enforce_clip_limit(int motor, bool limit_written);

  // Sets suppress_dirty for its lifetime and restores it after, also on failure.
  class Suppress {
   public:
    explicit Suppress(ChangeTracker& t) : t_(t), saved_(t.suppress_dirty_) {
      t.suppress_dirty_ = true;
    }
    ~Suppress() { t_.suppress_dirty_ = saved_; }
    Suppress(const Suppress&) = delete;
    Suppress& operator=(const Suppress&) = delete;

   private:
    ChangeTracker& t_;
    bool saved_;
  };

 signals:
  // After every highlight refresh; the view re-reads is_pending for its entries.
  void pending_updated();
  // The editor or the baseline changed: the apply state should be evaluated in `delay_ms` (kNow:
  // at once). The controller wires this to the apply state machine.
  void evaluation_requested(int delay_ms);

 private:
  void on_param_edited();
  void on_clip_or_limit_written(int motor, bool limit_written);

  BoardContext& board_;
  ParamFields& params_;
  bool ui_dirty_ = false;
  bool eeprom_dirty_ = false;
  ParamSet applied_unsaved_;
  bool ini_loaded_pending_ = false;
  bool suppress_dirty_ = false;
  std::optional<int> fpwm_other_khz_;
  std::optional<ParamSet> baseline_;
  QSet<QString> pending_;
  QTimer highlight_timer_;
  bool cliplim_guard_ = false;
};

}  // namespace velmarin
