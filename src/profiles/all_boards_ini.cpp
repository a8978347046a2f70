#include "profiles/all_boards_ini.h"

#include <QFileInfo>
#include <algorithm>
#include <array>

#include "board/board_controller.h"
#include "board/board_set.h"
#include "common/int_text.h"
#include "common/log_dir.h"
#include "common/whole_file.h"
#include "i18n/strings.h"
#include "motion/modes.h"

namespace velmarin {
namespace {

// The per-motor keys in the order of ParamFields::motor_fields (the file says limit, deadzone
// and pid_div where the parameter keys say lim, dead and fpid_div).
constexpr std::array<const char*, 11> kMotorKeys = {
    "kp", "ki", "kd", "ks", "pwmmin", "pwmmax", "pwmrev", "limit", "clip", "deadzone", "pid_div"};

struct ModeText {
  const char* key;
  ObservableText ModeSettings::*field;
};
constexpr std::array<ModeText, 6> kModeTexts = {{
    {"sine_freq_hz", &ModeSettings::v_sine_freq_hz},
    {"sine_amp1", &ModeSettings::v_sine_amp1},
    {"sine_amp2", &ModeSettings::v_sine_amp2},
    {"sine_center1", &ModeSettings::v_sine_center1},
    {"sine_center2", &ModeSettings::v_sine_center2},
    {"sine_phase2_deg", &ModeSettings::v_sine_phase2_deg},
}};

QString section_base(const BoardController& board) {
  QString base = board.board_name();
  base.remove(u' ');
  return base;
}

QString file_name_of(const QString& path) {
  return QFileInfo(path).fileName();
}

void add(IniSection* s, const char* key, const QString& value) {
  s->add(QLatin1String(key), value);
}

void add_board_sections(IniDocument& doc, BoardController& b) {
  const QString base = section_base(b);
  ParamFields& p = b.params();
  IniSection* board = doc.add_section(base + QStringLiteral(".Board"));
  add(board, "name", b.board_name());
  add(board, "com_number", b.var_com_num.get().trimmed());
  add(board, "fpwm_khz", p.v_fpwm_khz.get());
  for (int motor : {1, 2}) {
    IniSection* s = doc.add_section(base + QStringLiteral(".Motor%1").arg(motor));
    const auto fields = p.motor_fields(motor);
    // The board has one divider: both sections carry it, never a second value of motor 2's.
    for (std::size_t i = 0; i + 1 < fields.size(); ++i) add(s, kMotorKeys[i], fields[i]->get());
    add(s, kMotorKeys.back(), p.divider().get());
  }
  ModeSettings& m = b.mode_settings();
  IniSection* modes = doc.add_section(base + QStringLiteral(".Modes"));
  // The mode's English name whatever the window's language, so that a file reads the same
  // everywhere.
  add(modes, "last_mode", code_to_display(b.modes().current_code(), QStringLiteral("en")));
  add(modes, "manual_t1", QString::number(m.var_manual_t1.get()));
  add(modes, "manual_t2", QString::number(m.var_manual_t2.get()));
  for (const ModeText& t : kModeTexts) add(modes, t.key, (m.*t.field).get());
  add(modes, "motion_range1", QString::number(m.var_motion_range1.get()));
  add(modes, "motion_range2", QString::number(m.var_motion_range2.get()));
}

// One board's part of a load, worked out from the document before anything is written.
struct FieldWrite {
  ObservableText* field;
  std::optional<QString> value;  // nothing: the field is written with its own text again
};
struct BoardLoad {
  BoardController* board;
  std::vector<FieldWrite> writes;  // in the file's key order: the limit goes before the clip
  std::optional<int> range1;
  std::optional<int> range2;
};

// Reads the values a load takes, and remembers the first one too long to be a number: an entry
// shows only the start of such a text while Apply would send all of it.
class ValueReader {
 public:
  static constexpr qsizetype kMaxValueChars = 20;  // no number needs more

  explicit ValueReader(const IniDocument& doc) : doc_(doc) {}
  std::optional<QString> operator()(const QString& section, const char* key) {
    const IniSection* s = doc_.section(section);
    std::optional<QString> v = s ? s->value(QLatin1String(key)) : std::nullopt;
    if (v && v->size() > kMaxValueChars && !too_long_) too_long_ = std::pair(section, key);
    return v;
  }
  // Section and key of the first value that was too long.
  const std::optional<std::pair<QString, const char*>>& too_long() const { return too_long_; }

 private:
  const IniDocument& doc_;
  std::optional<std::pair<QString, const char*>> too_long_;
};

// A range is a slider position: whole numbers only ("50.0" is not one), held to the slider's
// 0..100 so that a hand-edited file cannot widen the generator's stroke beyond what the slider
// allows.
std::optional<int> whole_percent(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const std::optional<long long> v = parse_int_text(*text);
  if (!v) return std::nullopt;
  return static_cast<int>(std::clamp<long long>(*v, 0, 100));
}

BoardLoad plan_board(ValueReader& lookup, BoardController& b) {
  const QString base = section_base(b);
  ParamFields& p = b.params();
  BoardLoad load{&b, {}, {}, {}};
  const QString board = base + QStringLiteral(".Board");
  load.writes.push_back({&b.var_com_num, lookup(board, "com_number")});
  load.writes.push_back({&p.v_fpwm_khz, lookup(board, "fpwm_khz")});
  for (int motor : {1, 2}) {
    const QString section = base + QStringLiteral(".Motor%1").arg(motor);
    const auto fields = p.motor_fields(motor);
    for (std::size_t i = 0; i + 1 < fields.size(); ++i)
      load.writes.push_back({fields[i], lookup(section, kMotorKeys[i])});
  }
  // The board's one divider from Motor1 (Motor2's copy only when Motor1 has none); motor 2's
  // cell mirrors it.
  std::optional<QString> divider = lookup(base + QStringLiteral(".Motor1"), kMotorKeys.back());
  if (!divider) divider = lookup(base + QStringLiteral(".Motor2"), kMotorKeys.back());
  load.writes.push_back({&p.divider(), divider});
  const QString modes = base + QStringLiteral(".Modes");
  ModeSettings& m = b.mode_settings();
  for (const ModeText& t : kModeTexts) load.writes.push_back({&(m.*t.field), lookup(modes, t.key)});
  load.range1 = whole_percent(lookup(modes, "motion_range1"));
  load.range2 = whole_percent(lookup(modes, "motion_range2"));
  return load;
}

void apply_board_load(const BoardLoad& load, const QString& file) {
  BoardController& b = *load.board;
  {
    // Not edits: the load marks the board itself below. The clip rule still runs.
    ChangeTracker::Suppress quiet(b.changes());
    for (const FieldWrite& w : load.writes)
      w.field->set(w.value ? *w.value : QString(w.field->get()));
    if (load.range1) b.mode_settings().var_motion_range1.set(*load.range1);
    if (load.range2) b.mode_settings().var_motion_range2.set(*load.range2);
  }
  b.changes().note_ini_loaded();
  b.post_profile_status(fill(b.translate(QStringLiteral("ini_loaded_status")), {{"file", file}}));
  b.write_apply_safe_log(
      QStringLiteral("INI_LOAD path=%1 baseline=%2")
          .arg(file, b.changes().has_baseline() ? QStringLiteral("yes") : QStringLiteral("no")));
  b.apply().schedule_apply_state_eval(10);
  b.changes().schedule_pending_highlight(10);
}

// The whole file in one read: what is parsed is one state of the file, whatever happens to it
// meanwhile. Only a regular file is read: a pipe or a device could block or never end.
std::optional<QByteArray> read_whole_file(const BoardSet& boards, const QString& path, qint64 limit,
                                          QString* error) {
  ReadResult read = read_regular_file(path, limit);
  switch (read.refusal) {
    case ReadRefusal::kNone:
      break;
    case ReadRefusal::kNotRegularFile:
      *error = fill(boards.translate(QStringLiteral("ini_not_regular_file")), {{"file", path}});
      break;
    case ReadRefusal::kTooLarge:
      *error =
          fill(boards.translate(QStringLiteral("ini_too_large")), {{"n", QString::number(limit)}});
      break;
    case ReadRefusal::kCannotOpen:
    case ReadRefusal::kReadFailed:
      *error = read.error;
      break;
  }
  return std::move(read.bytes);
}

// The parser's reason, or for the refusals a user may meet with a damaged or hostile file, the
// same in the user's language.
QString parse_error_text(const BoardSet& boards, const IniParseResult& parsed) {
  switch (parsed.refusal) {
    case IniRefusal::kTooManySections:
      return fill(boards.translate(QStringLiteral("ini_too_many_sections")),
                  {{"n", QString::number(kMaxIniSections)}});
    case IniRefusal::kTooManyKeys:
      return fill(boards.translate(QStringLiteral("ini_too_many_keys")),
                  {{"n", QString::number(kMaxIniKeys)}});
    case IniRefusal::kRule:
      break;
  }
  return parsed.error;
}

}  // namespace

AllBoardsIni::AllBoardsIni(BoardSet& boards, Prompter& prompter, QString app_name, QString version)
    : boards_(boards),
      prompter_(prompter),
      app_name_(std::move(app_name)),
      version_(std::move(version)) {}

BoardList AllBoardsIni::in_tab_order(const std::optional<BoardList>& boards) const {
  BoardList out;
  for (int i = 0; i < boards_.size(); ++i) {
    BoardController* b = &boards_.board(i);
    if (!boards || std::find(boards->begin(), boards->end(), b) != boards->end()) out.push_back(b);
  }
  return out;
}

IniDocument AllBoardsIni::collect_all_ini(const std::optional<BoardList>& boards) const {
  IniDocument doc;
  IniSection* meta = doc.add_section(QStringLiteral("Meta"));
  add(meta, "app", app_name_);
  add(meta, "version", version_);
  for (BoardController* b : in_tab_order(boards)) add_board_sections(doc, *b);
  return doc;
}

bool AllBoardsIni::save_all_profiles_prompt(const std::optional<BoardList>& boards) {
  const QString path = prompter_.save_file_name(
      boards_.translate(QStringLiteral("ini_save_all_title"),
                        QStringLiteral("Save INI (all Arduino)")),
      app_name_ + QStringLiteral(".ini"), boards_.translate(QStringLiteral("ini_file_filter")),
      QStringLiteral("ini"));
  if (path.isEmpty()) return false;
  return save_all_profiles_to(path, boards);
}

bool AllBoardsIni::save_all_profiles_to(const QString& path,
                                        const std::optional<BoardList>& boards) {
  const BoardList written = in_tab_order(boards);
  QString error;
  bool saved = false;
  try {
    const std::optional<QByteArray> bytes = write_ini(collect_all_ini(written), &error, kLineEnd);
    if (bytes) {
      // The old file is replaced only once the new one is complete on disk: a crash, a full disk
      // or a failed write leaves the previous file as it was.
      error = replace_file(path, *bytes);
      saved = error.isEmpty();
    }
  } catch (const std::exception& e) {
    saved = false;
    error = QString::fromLocal8Bit(e.what());
  }
  if (!saved) {
    prompter_.error(
        QStringLiteral("INI"),
        fill(boards_.translate(QStringLiteral("ini_save_failed")), {{"reason", error}}));
    return false;
  }
  const QString file = file_name_of(path);
  for (BoardController* b : written) {
    b->changes().note_editor_captured();
    b->post_profile_status(
        fill(b->translate(QStringLiteral("ini_saved_status")), {{"file", file}}));
    b->write_apply_safe_log(QStringLiteral("INI_SAVE path=") + file);
  }
  return true;
}

void AllBoardsIni::load_all_profiles_prompt() {
  const QString path =
      prompter_.open_file_name(boards_.translate(QStringLiteral("ini_load_all_title")), QString(),
                               boards_.translate(QStringLiteral("ini_file_filter")));
  if (!path.isEmpty()) load_all_profiles_from(path);
}

bool AllBoardsIni::load_all_profiles_from(const QString& path) {
  QString error;
  std::optional<IniDocument> doc;
  if (const std::optional<QByteArray> bytes =
          read_whole_file(boards_, path, kMaxFileBytes, &error)) {
    IniParseResult parsed = parse_ini(*bytes);
    doc = std::move(parsed.document);
    error = parse_error_text(boards_, parsed);
  }
  // Every board's writes are worked out before the first one is made.
  std::vector<BoardLoad> loads;
  if (doc) {
    ValueReader lookup(*doc);
    for (BoardController* b : in_tab_order(std::nullopt)) loads.push_back(plan_board(lookup, *b));
    if (const auto& where = lookup.too_long()) {
      error = fill(boards_.translate(QStringLiteral("ini_value_too_long")),
                   {{"key", QLatin1String(where->second)},
                    {"section", where->first},
                    {"n", QString::number(ValueReader::kMaxValueChars)}});
      doc.reset();
    }
  }
  if (!doc) {
    prompter_.error(
        QStringLiteral("INI"),
        fill(boards_.translate(QStringLiteral("ini_load_failed")), {{"reason", error}}));
    return false;
  }
  const QString file = file_name_of(path);
  for (const BoardLoad& load : loads) apply_board_load(load, file);
  return true;
}

}  // namespace velmarin
