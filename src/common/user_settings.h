#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace velmarin {

// What the program remembers of the user's choices between runs. Every value is optional: one
// that was never saved, or that failed validation when read, is absent and the program keeps its
// own default. The per-board lists are indexed by the board's position (tab order).
struct UserSettingsValues {
  std::vector<std::optional<int>> com_numbers;    // 1..256
  std::vector<std::optional<bool>> plots_in_tab;  // the "Plots in tab" choice
  std::optional<QString> language;                // "pl" or "en"
  std::optional<QByteArray> window_geometry;      // QWidget::saveGeometry()'s bytes
  // Height in pixels of the charts above the tuning grid, where the user dragged the splitter.
  std::optional<int> plot_height;

  bool operator==(const UserSettingsValues&) const = default;
};

// The user's settings file (INI text, read and written with QSettings). A file that cannot be
// read or is not INI text is ignored as a whole with one line through the common log category:
// remembered choices are a convenience, never a reason to stop or ask. QtCore only.
class UserSettings {
 public:
  static constexpr int kMinCom = 1;
  static constexpr int kMaxCom = 256;
  // A file larger than this is not settings this program wrote: it is ignored unread.
  static constexpr qint64 kMaxFileBytes = 64 * 1024;
  static constexpr qsizetype kMaxGeometryBytes = 4096;
  static constexpr int kMinPlotHeight = 40;
  static constexpr int kMaxPlotHeight = 4000;

  // `path`: the file; empty means the default location (see default_path).
  explicit UserSettings(QString path = {});

  // velmarin/settings.ini in the user's configuration folder, beside udp_config.json; empty when
  // the system names no such folder.
  static QString default_path();
  // A COM number as the entry or the file holds it: blanks trimmed, decimal digits only, 1..256.
  static std::optional<int> com_from_text(const QString& text);
  const QString& path() const { return path_; }

  // The saved values for `board_count` boards; all absent when the file is missing or broken.
  UserSettingsValues load(int board_count) const;
  // Replaces the file's contents with `values` (absent values are left out). False when it could
  // not be written; only this object's first such failure is logged (saving follows every edit).
  bool save(const UserSettingsValues& values) const;

 private:
  // Why the file cannot be used as it stands; empty when it can (or does not exist).
  QString file_problem() const;

  QString path_;
  mutable bool write_failure_logged_ = false;
};

}  // namespace velmarin
