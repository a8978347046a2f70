/*
 * Turns the user's remembered choices into INI text and back. On load, file_problem() first judges
 * the file as a whole, then a small parser per kind of value accepts or drops each entry alone, so
 * one bad entry costs only itself. On save, the contents are rebuilt from nothing, with numbers
 * and flags as text because the parsers accept only that type. The same key names serve both
 * directions, so renaming one loses what was saved under it.
 */
#include "common/user_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringDecoder>

#include "common/best_effort.h"
#include "common/common_log.h"
#include "common/config_folder.h"

namespace velmarin {
namespace {

const QString kLanguageKey = QStringLiteral("window/language");
const QString kGeometryKey = QStringLiteral("window/geometry");
const QString kPlotHeightKey = QStringLiteral("window/plot_height");

// Boards count from 0 in the code and from 1 in the file: index 0 with "com_number" gives
// "board1/com_number".
QString board_key(int index, const char* name) {
  return QStringLiteral("board%1/%2").arg(index + 1).arg(QLatin1String(name));
}

// The text of a plain value; empty for a list, a byte array or nothing.
QString plain_text(const QVariant& value) {
  // QSettings returns a string list for an unquoted "3, 4"; the type check turns that into empty
  // text, which the parsers below refuse.
  return value.typeId() == QMetaType::QString ? value.toString().trimmed() : QString();
}

std::optional<int> com_from(const QVariant& value) {
  return UserSettings::com_from_text(plain_text(value));
}

// Only the exact lower-case words count: "True" or "1" is absent, not false.
std::optional<bool> flag_from(const QVariant& value) {
  const QString text = plain_text(value);
  if (text == QLatin1String("true")) return true;
  if (text == QLatin1String("false")) return false;
  return std::nullopt;
}

std::optional<int> plot_height_from(const QVariant& value) {
  const QString text = plain_text(value);
  bool ok = false;
  const int n = text.toInt(&ok);
  if (!ok || n < UserSettings::kMinPlotHeight || n > UserSettings::kMaxPlotHeight) {
    return std::nullopt;
  }
  return n;
}

std::optional<QString> language_from(const QVariant& value) {
  const QString text = plain_text(value);
  if (text == QLatin1String("pl") || text == QLatin1String("en")) return text;
  return std::nullopt;
}

std::optional<QByteArray> geometry_from(const QVariant& value) {
  // QSettings marks byte arrays in the file and restores them with that type, so ordinary text
  // under this key is refused.
  if (value.typeId() != QMetaType::QByteArray) return std::nullopt;
  QByteArray bytes = value.toByteArray();
  if (bytes.isEmpty() || bytes.size() > UserSettings::kMaxGeometryBytes) return std::nullopt;
  return bytes;
}

void log_ignored(const QString& path, const QString& why) {
  qCWarning(lcCommon).noquote() << "user settings" << path << "ignored:" << why;
}

}  // namespace

// The path can still be empty after this; load() then returns absent values and save() returns
// false.
UserSettings::UserSettings(QString path) : path_(path.isEmpty() ? default_path() : path) {}

QString UserSettings::default_path() {
  const QString config = user_config_folder();
  if (config.isEmpty()) return {};
  return QDir(config).filePath(QStringLiteral("velmarin/settings.ini"));
}

std::optional<int> UserSettings::com_from_text(const QString& text) {
  const QString digits = text.trimmed();
  // Three characters at most keep toInt() below from overflowing. "003" gives 3, but "0003" is
  // refused for its length.
  if (digits.isEmpty() || digits.size() > 3) return std::nullopt;
  for (const QChar c : digits) {
    // Compared with ASCII digits, so signs and the digits of other scripts are refused.
    if (c < u'0' || c > u'9') return std::nullopt;
  }
  const int n = digits.toInt();
  if (n < kMinCom || n > kMaxCom) return std::nullopt;
  return n;
}

QString UserSettings::file_problem() const {
  const QFileInfo info(path_);
  if (!info.exists()) return {};
  if (info.isDir()) return QStringLiteral("a folder stands in its place");
  if (info.size() > kMaxFileBytes) return QStringLiteral("larger than any settings file");
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("cannot be read");
  const QByteArray bytes = file.read(kMaxFileBytes + 1);
  // QSettings reads almost anything as INI; binary junk is caught here instead.
  QStringDecoder utf8(QStringDecoder::Utf8);
  // The conversion to QString is what runs the decoder; hasError() means nothing before it.
  const QString text = utf8.decode(bytes);
  // A zero byte is valid UTF-8, so it needs its own test.
  if (bytes.contains('\0') || utf8.hasError()) return QStringLiteral("not text");
  return {};
}

UserSettingsValues UserSettings::load(int board_count) const {
  UserSettingsValues out;
  // A negative count becomes 0; cast directly, -1 would ask for an enormous list.
  const auto count = static_cast<std::size_t>(std::max(board_count, 0));
  out.com_numbers.resize(count);
  out.plots_in_tab.resize(count);
  if (path_.isEmpty() || !QFileInfo::exists(path_)) return out;
  if (const QString problem = file_problem(); !problem.isEmpty()) {
    log_ignored(path_, problem);
    return out;
  }
  // Filled apart from the result and moved over only at the end, so leaving the lambda early
  // returns all values absent, never half of them.
  UserSettingsValues read = out;
  best_effort(lcCommon(), "reading the user settings", [&] {
    const QSettings settings(path_, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
      log_ignored(path_, QStringLiteral("not in INI format"));
      return;
    }
    for (std::size_t i = 0; i < count; ++i) {
      const int index = static_cast<int>(i);
      read.com_numbers[i] = com_from(settings.value(board_key(index, "com_number")));
      read.plots_in_tab[i] = flag_from(settings.value(board_key(index, "plots_in_tab")));
    }
    read.language = language_from(settings.value(kLanguageKey));
    read.window_geometry = geometry_from(settings.value(kGeometryKey));
    read.plot_height = plot_height_from(settings.value(kPlotHeightKey));
    out = std::move(read);
  });
  return out;
}

bool UserSettings::save(const UserSettingsValues& values) const {
  if (path_.isEmpty()) return false;
  bool written = false;
  best_effort(lcCommon(), "writing the user settings", [&] {
    // A broken file is replaced, not merged: QSettings would keep whatever it made of it.
    if (QFileInfo(path_).isFile() && !file_problem().isEmpty()) QFile::remove(path_);
    QSettings settings(path_, QSettings::IniFormat);
    // Without this, a value now absent would keep its old entry in the file.
    settings.clear();
    // As text: the file reads the same whether this process or the next one reads it.
    for (std::size_t i = 0; i < values.com_numbers.size(); ++i) {
      if (const auto& com = values.com_numbers[i])
        settings.setValue(board_key(static_cast<int>(i), "com_number"), QString::number(*com));
    }
    for (std::size_t i = 0; i < values.plots_in_tab.size(); ++i) {
      if (const auto& on = values.plots_in_tab[i])
        settings.setValue(board_key(static_cast<int>(i), "plots_in_tab"),
                          *on ? QStringLiteral("true") : QStringLiteral("false"));
    }
    if (values.language) settings.setValue(kLanguageKey, *values.language);
    if (values.window_geometry) settings.setValue(kGeometryKey, *values.window_geometry);
    if (values.plot_height) settings.setValue(kPlotHeightKey, QString::number(*values.plot_height));
    // Forces the write now, so that status() reports its outcome; left to the destructor, a
    // failure would go unseen.
    settings.sync();
    written = settings.status() == QSettings::NoError;
  });
  // The flag is set only when the warning can be printed, so a failure while warnings are off does
  // not use up the single message.
  if (!written && !write_failure_logged_ && lcCommon().isWarningEnabled()) {
    write_failure_logged_ = true;
    qCWarning(lcCommon).noquote() << "user settings" << path_ << "not written";
  }
  return written;
}

}  // namespace velmarin
