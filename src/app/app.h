#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/help_window.h"
#include "board/board_set.h"
#include "common/user_settings.h"
#include "i18n/qt_translations.h"
#include "profiles/all_boards_ini.h"
#include "profiles/close_procedure.h"
#include "ui/panel_host.h"
#include "ui/text_bindings.h"

class QButtonGroup;
class QHBoxLayout;
class QPushButton;
class QDialog;
class QLabel;
class QMenu;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QToolButton;

namespace velmarin {

class BoardPanel;
class FirmwareWindow;

// The main window: header (logo, name, version, website link, language switch, Help menu) and a
// notebook with the three board panels. Owns the board set and the panels. The close request
// goes through one close procedure. UI thread only.
class App : public QMainWindow, public PanelHost {
  Q_OBJECT
 public:
  static const QString kAppName;
  static const QString kVersion;

  // `language`: the start-up language ("pl" or "en"); empty means the one saved in the user's
  // settings, or when none was saved, the system's.
  explicit App(Prompter* prompter, const QString& language = QString(), QWidget* parent = nullptr);
  ~App() override;

  // PanelHost
  TextBindings& bindings() override { return bindings_; }
  QString translate(const QString& key) const override { return boards_->translate(key); }
  BoardSet& boards() override { return *boards_; }
  AllBoardsIni& profiles() override { return *profiles_; }
  QWidget* host_window() override { return this; }

  const QString& lang() const { return boards_->language().lang(); }
  // The user's choices (COM numbers, language, window geometry, "Plots in tab") as they stand now
  // are written to the user's settings file; also done on every change of them and on closing.
  void save_user_settings();
  void set_language(const QString& code);
  void refresh_texts();
  BoardPanel* panel(int index) const { return panels_.at(index); }
  QTabWidget* notebook() const { return notebook_; }
  QMenu* help_menu() const { return help_menu_; }
  double last_geometry_change() const override { return last_geometry_change_; }
  // Qt's own dialog texts, kept in the current language.
  const QtTranslations& qt_translations() const { return qt_translations_; }
  // The header's logo, or null when no logo file could be loaded.
  QLabel* logo_label() const { return logo_label_; }

  // The Help menu's windows, in the current language; null when one could not be built.
  QDialog* open_help(HelpDoc doc);
  // The tuning checklist, beside the main window and not modal; its ticks last for the session.
  QDialog* open_checklist();
  FirmwareWindow* open_firmware_window();

  // The window's close request: with unsaved changes on any board, the "Pending changes" dialog
  // decides whether the program ends; then every board is shut down and the window goes.
  void on_close_request();
  // Shows the dialog until it has gone and returns how it ended; nothing when it could not be
  // shown. Tests replace it.
  using CloseDialogRunner = std::function<std::optional<CloseResult>(CloseChanges&)>;
  void set_close_dialog_runner(CloseDialogRunner runner) {
    close_dialog_runner_ = std::move(runner);
  }
  static QString window_title();
  // Each tab's title carries its board's markers (moving, cut out, …) after the board's name, and
  // the window's title the most urgent one of any board. Runs every kMarkerMs and after a
  // language switch.
  void refresh_markers();
  static constexpr int kMarkerMs = 250;
  // What the status bar says about the log files: "Logs not written: <reason>" while a log
  // cannot be written, else empty. Checked every kLogCheckMs and after a language switch.
  QString log_status_text() const { return log_status_text_; }
  void check_logs();
  static constexpr int kLogCheckMs = 1000;

  // "Stop all" (the header's button, or Escape while no dialog is open): every board that sends
  // targets stops where its motors stand and goes to Monitor; the header says what was stopped.
  void stop_all();
  QPushButton* stop_all_button() const { return stop_all_button_; }
  QLabel* stop_all_status() const { return stop_all_status_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* build_header();
  QWidget* build_language_switch(QWidget* parent);
  void build_stop_all(QHBoxLayout* header);
  void rebuild_help_menu();
  void on_tab_changed(int index);
  void rebuild_all_copy_menus();
  void apply_user_settings();
  bool confirm_close(const BoardList& pending);
  std::optional<CloseResult> run_close_dialog(CloseChanges& logic);

  SilentPrompter silent_prompter_;
  Prompter& prompter_;  // message boxes and file dialogs; the silent one when none was given
  // Read before the boards exist: the saved language decides the start-up one. Afterwards the
  // values last saved, so that an entry holding no valid COM number keeps the previous one.
  UserSettings user_settings_;
  UserSettingsValues saved_settings_;
  std::optional<int> chosen_plot_height_;  // where the user last left the charts' splitter
  std::unique_ptr<BoardSet> boards_;
  std::unique_ptr<AllBoardsIni> profiles_;
  CloseDialogRunner close_dialog_runner_;
  TextBindings bindings_;
  QtTranslations qt_translations_;
  QTabWidget* notebook_ = nullptr;
  std::vector<BoardPanel*> panels_;
  QLabel* logo_label_ = nullptr;
  QToolButton* help_button_ = nullptr;
  QPushButton* stop_all_button_ = nullptr;
  QLabel* stop_all_status_ = nullptr;
  QMenu* help_menu_ = nullptr;
  QRadioButton* radio_pl_ = nullptr;
  QRadioButton* radio_en_ = nullptr;
  double last_geometry_change_ = 0;
  QStatusBar* log_status_ = nullptr;  // made when a log first fails; hidden while logs work
  QString log_status_text_;
  QPointer<QDialog> checklist_;
  QSet<int> checklist_ticks_;
  bool closing_ = false;
  bool close_request_running_ = false;  // the dialog of an earlier request is still open
};

}  // namespace velmarin
