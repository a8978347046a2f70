#include "board/editing/change_tracker.h"

#include <algorithm>
#include <utility>

#include "common/int_text.h"

namespace velmarin {
namespace {

// The clip rule only acts on plain digit strings: a sign, a blank text or a half-typed value
// leaves the pair alone until both fields hold whole numbers again.
std::optional<long long> whole_number(const QString& text) {
  const QString s = text.trimmed();
  if (s.isEmpty()) return std::nullopt;
  for (QChar c : s) {
    if (c.category() != QChar::Number_DecimalDigit) return std::nullopt;
  }
  return parse_int_text(s);
}

}  // namespace

ChangeTracker::ChangeTracker(BoardContext& board, ParamFields& params)
    : board_(board), params_(params) {
  highlight_timer_.setSingleShot(true);
  QObject::connect(&highlight_timer_, &QTimer::timeout, this,
                   [this] { update_pending_highlights(); });
  ParamFields& f = params_;
  for (ObservableText* field : f.all()) {
    // The divider mirror follows the divider's own write, which is the edit.
    if (f.is_divider_mirror(field)) continue;
    QObject::connect(field, &ObservableText::written, this, [this] { on_param_edited(); });
  }
  QObject::connect(&f.v_lim1, &ObservableText::written, this,
                   [this] { on_clip_or_limit_written(1, true); });
  QObject::connect(&f.v_clip1, &ObservableText::written, this,
                   [this] { on_clip_or_limit_written(1, false); });
  QObject::connect(&f.v_lim2, &ObservableText::written, this,
                   [this] { on_clip_or_limit_written(2, true); });
  QObject::connect(&f.v_clip2, &ObservableText::written, this,
                   [this] { on_clip_or_limit_written(2, false); });
}

// A bulk writer (read-back, copy, INI load, restore) writes whole values, limit before clip, and
// ends with a consistent pair. The user's keystrokes are left alone: typing 120 over a clip of 80
// under a limit of 95 passes through 1 and 12, and raising those mid-word would turn the entry
// into 952, then 255. The editor applies the rule when the entry is finished.
void ChangeTracker::on_clip_or_limit_written(int motor, bool limit_written) {
  if (suppress_dirty_) enforce_clip_limit(motor, limit_written);
}

void ChangeTracker::on_param_edited() {
  if (suppress_dirty_) return;
  ui_dirty_ = true;
  request_evaluation();
  schedule_pending_highlight();
}

void ChangeTracker::note_ini_loaded() {
  ui_dirty_ = true;
  ini_loaded_pending_ = true;
}

void ChangeTracker::note_editor_sent() {
  ui_dirty_ = false;
  eeprom_dirty_ = true;
}

void ChangeTracker::clear_ini_pending(const QString& why) {
  if (!ini_loaded_pending_) return;
  ini_loaded_pending_ = false;
  board_.write_apply_safe_log(QStringLiteral("INI_PENDING_CLEARED ") + why);
}

void ChangeTracker::refresh_dirty_from_baseline() {
  if (baseline_) ui_dirty_ = editor_differs_from_baseline();
}

void ChangeTracker::note_saved_to_eeprom() {
  applied_unsaved_ = ParamSet();
  eeprom_dirty_ = false;
}

bool ChangeTracker::note_board_restarted() {
  applied_unsaved_ = ParamSet();
  return std::exchange(eeprom_dirty_, false);
}

void ChangeTracker::note_bulk_write() {
  schedule_pending_highlight();
  request_evaluation();
}

QStringList ChangeTracker::diff_from_baseline(const ParamSet& current) const {
  QStringList keys;
  for (const QString& key : current.keys()) {
    if (!baseline_ || !baseline_->contains(key) || baseline_->value(key) != current.value(key)) {
      keys << key;
    }
  }
  return keys;
}

void ChangeTracker::set_baseline(const ParamSet& params) {
  baseline_ = params;
  schedule_pending_highlight(10);
}

void ChangeTracker::take_read_back(const ParamSet& params, std::optional<int> fpwm_other_khz) {
  set_baseline(params);
  fpwm_other_khz_ = fpwm_other_khz;
  ini_loaded_pending_ = false;
}

void ChangeTracker::clear_baseline() {
  baseline_.reset();
  fpwm_other_khz_.reset();
  ini_loaded_pending_ = false;
}

bool ChangeTracker::editor_differs_from_baseline() {
  return !edited_keys().isEmpty();
}

QStringList ChangeTracker::edited_keys() {
  QStringList keys;
  if (!baseline_) return keys;
  for (const QString& key : kParamKeys) {
    const ObservableText* field = params_.field(key);
    if (field == nullptr) continue;
    // A key the baseline lacks reads as "", which no number equals.
    const std::optional<long long> value = parse_int_text(field->get());
    if (!value || QString::number(*value) != baseline_->value(key)) keys << key;
  }
  return keys;
}

void ChangeTracker::schedule_pending_highlight(int delay_ms) {
  highlight_timer_.start(std::max(0, delay_ms));
}

void ChangeTracker::update_pending_highlights() {
  highlight_timer_.stop();
  QSet<QString> pending;
  if (baseline_) {
    const Collected current = collect_params(params_);
    for (const QString& key : current.params.keys()) {
      if (current.params.value(key) != baseline_->value(key)) pending.insert(key);
    }
  }
  pending_ = std::move(pending);
  emit pending_updated();
}

void ChangeTracker::reset_param_to_baseline(const QString& key, ObservableText& field) {
  if (!baseline_ || !baseline_->contains(key)) return;
  field.set(baseline_->value(key));
  schedule_pending_highlight();
}

// Clip Input must not lie below Max Limits: the limit is the hard boundary outside which the
// firmware disables the motor, and the clip keeps the target inside it. Both are bytes.
std::optional<long long> ChangeTracker::enforce_clip_limit(int motor, bool limit_written) {
  if (cliplim_guard_) return std::nullopt;
  ParamFields& f = params_;
  ObservableText& lim_field = motor == 1 ? f.v_lim1 : f.v_lim2;
  ObservableText& clip_field = motor == 1 ? f.v_clip1 : f.v_clip2;
  const std::optional<long long> lim_read = whole_number(lim_field.get());
  const std::optional<long long> clip_read = whole_number(clip_field.get());
  if (!lim_read || !clip_read) return std::nullopt;  // waits until both hold whole numbers
  const long long lim = std::clamp<long long>(*lim_read, 0, 255);
  const long long clip = std::clamp<long long>(*clip_read, 0, 255);

  cliplim_guard_ = true;
  struct GuardReset {
    bool& guard;
    ~GuardReset() { guard = false; }
  } reset{cliplim_guard_};
  if (limit_written) {
    if (lim != *lim_read) lim_field.set(QString::number(lim));
  } else if (clip != *clip_read) {
    clip_field.set(QString::number(clip));
  }
  if (clip >= lim) return std::nullopt;
  clip_field.set(QString::number(lim));
  return lim;
}

}  // namespace velmarin
