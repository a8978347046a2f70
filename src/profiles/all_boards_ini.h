#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "profiles/ini_document.h"

namespace velmarin {

class BoardController;
class BoardSet;
class Prompter;

using BoardList = std::vector<BoardController*>;

// The all-boards INI profile: every board's COM number, parameter texts and generator settings in
// one file. Saving writes the texts as they stand; loading fills the editor fields of every board
// and sends nothing: a loaded set waits for Apply, marked as coming from a file. The main window
// owns one; its operations are the profiles card's two buttons and the close dialog's INI save.
// UI thread only.
class AllBoardsIni {
 public:
  // Refuses files beyond this size before reading them: a profile is a few kilobytes.
  static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

  // `app_name` and `version` go into the Meta section; the save dialog proposes
  // "<app_name>.ini".
  AllBoardsIni(BoardSet& boards, Prompter& prompter, QString app_name, QString version);

  // The document for `boards` (every board when none are given), Meta first, then each board's
  // four sections in tab order.
  IniDocument collect_all_ini(const std::optional<BoardList>& boards = std::nullopt) const;

  // Asks for a file name and saves. True when a file was written.
  bool save_all_profiles_prompt(const std::optional<BoardList>& boards = std::nullopt);
  // Replaces the file at `path` as a whole, or leaves the old one untouched when anything fails
  // (then an error box, and no flag or status line changes).
  bool save_all_profiles_to(const QString& path,
                            const std::optional<BoardList>& boards = std::nullopt);

  // Asks for a file and loads it.
  void load_all_profiles_prompt();
  // Reads and checks the whole file before the first field is written: a file that cannot be
  // read or parsed changes nothing (error box, false).
  bool load_all_profiles_from(const QString& path);

 private:
  BoardList in_tab_order(const std::optional<BoardList>& boards) const;

  BoardSet& boards_;
  Prompter& prompter_;
  QString app_name_;
  QString version_;
};

}  // namespace velmarin
