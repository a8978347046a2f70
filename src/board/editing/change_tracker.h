#pragma once

#include <QObject>
#include <QSet>
#include <QTimer>
#include <optional>

#include "board/params/params.h"

namespace velmarin {

class BoardController;

// How the editor's values relate to what the board is taken to hold: the baseline, the two
// "unsaved" flags, the pending state per key (what the editor highlights and offers to reset),
// and the clip-versus-limit rule. UI thread only.
class ChangeTracker : public QObject {
  Q_OBJECT
 public:
  explicit ChangeTracker(BoardController& board);

  // The editor changed since the last capture, apply, read-back or INI save.
  bool ui_dirty = false;
  // Parameters reached the board's working memory but not its EEPROM.
  bool eeprom_dirty = false;
  // Key -> value of what this tool changed in the board's working memory since the last EEPROM
  // save, as the board reported it afterwards. A board that restarts loses these; a fresh
  // read-back that contradicts one of them shows that it did.
  ParamSet applied_unsaved;
  // Values from an INI file are loaded and not yet applied, read back over or found equal.
  bool ini_loaded_pending = false;
  // While set, writes to the fields are not edits (bulk writers set it around their writes).
  bool suppress_dirty = false;

  bool has_pending_changes() const { return ui_dirty || eeprom_dirty; }

  const std::optional<ParamSet>& baseline() const { return baseline_; }
  bool has_baseline() const { return baseline_.has_value(); }
  // Replaces the baseline; highlight refresh after 10 ms. Callers log and evaluate themselves.
  void set_baseline(const ParamSet& params);
  void clear_baseline();

  // The board's second PWM frequency (its other timer) from the last read-back that got an
  // answer to `~`; a PWM-frequency frame carries it unchanged. Cleared with the baseline.
  std::optional<int> fpwm_other_khz;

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
    explicit Suppress(ChangeTracker& t) : t_(t), saved_(t.suppress_dirty) {
      t.suppress_dirty = true;
    }
    ~Suppress() { t_.suppress_dirty = saved_; }
    Suppress(const Suppress&) = delete;
    Suppress& operator=(const Suppress&) = delete;

   private:
    ChangeTracker& t_;
    bool saved_;
  };

 signals:
  // After every highlight refresh; the view re-reads is_pending for its entries.
  void pending_updated();

 private:
  void on_param_edited();
  void on_clip_or_limit_written(int motor, bool limit_written);

  BoardController& board_;
  std::optional<ParamSet> baseline_;
  QSet<QString> pending_;
  QTimer highlight_timer_;
  bool cliplim_guard_ = false;
};

}  // namespace velmarin
