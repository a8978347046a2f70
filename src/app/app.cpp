/*
 * Builds the main window and ties its parts together: a header, one tab per board, and timers that
 * poll the boards and the logs. The constructor loads the saved settings first, creates the board
 * set in the start-up language, adds the panels, and then applies the saved choices. Later changes
 * flow back through save_user_settings, which compares them with saved_settings_, the record of
 * what was last written. A language switch enters at set_language, which changes the board set
 * first and then refreshes every text drawn from it. Closing takes two passes: the first close
 * event is refused and queues on_close_request, and the second is accepted.
 */
#include "app/app.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdlib>

#include "app/app_log.h"
#include "app/checklist_window.h"
#include "app/firmware_window.h"
#include "board/board_markers.h"
#include "board/readback/readback.h"
#include "common/best_effort.h"
#include "common/data_folder.h"
#include "common/log_health.h"
#include "common/monotonic_clock.h"
#include "i18n/language.h"
#include "i18n/strings.h"
#include "ui/board_panel.h"
#include "ui/panel_plots.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#ifndef VELMARIN_WEBSITE_URL
// The build may define another address. It must be a string literal with a scheme and two slashes,
// because build_header cuts exactly that much off for display.
#define VELMARIN_WEBSITE_URL "https://velmarin.example.org"
#endif

namespace velmarin {

const QString App::kAppName = QStringLiteral("Velmarin");
const QString App::kVersion = QStringLiteral("2.0.0");

namespace {

// atexit returns 0 on success, so a failed registration leaves the flag false and the next App
// tries again. After a success, further App objects in the same process add no second hook.
void register_exit_hook_once() {
  static bool registered = false;
  if (registered) return;
  registered = std::atexit([] { Readback::exit_hook(); }) == 0;
}

// An explicit language wins; then a valid saved one; then the system's.
QString start_language(const QString& requested, const UserSettingsValues& saved) {
  if (!requested.isEmpty()) return requested;
  if (saved.language) return *saved.language;
  return detect_windows_lang();
}

}  // namespace

QString App::window_title() {
  return kAppName + QStringLiteral(" v") + kVersion + QStringLiteral(" (Multi-Board, UI+Docs)");
}

// Members are initialised in the order app.h declares them, and this list depends on it: the board
// set needs the prompter and the saved language, and the profiles need the board set. Moving those
// declarations would use members before they exist.
App::App(Prompter* prompter, const QString& language, QWidget* parent)
    : QMainWindow(parent),
      prompter_(prompter != nullptr ? *prompter : silent_prompter_),
      saved_settings_(user_settings_.load(BoardSet::kBoardCount)),
      boards_(std::make_unique<BoardSet>(&prompter_, start_language(language, saved_settings_))),
      profiles_(std::make_unique<AllBoardsIni>(*boards_, prompter_, kAppName, kVersion)),
      bindings_([this](const QString& key, const QString& def) {
        // An empty default is passed on as no default at all, as for the tooltip bound in
        // build_stop_all.
        return boards_->language().tr(key,
                                      def.isEmpty() ? std::nullopt : std::optional<QString>(def));
      }) {
  setWindowTitle(window_title());
  qt_translations_.follow(lang());
  // 1400 x 820, or what a smaller screen offers.
  QSize size(1400, 820);
  // Width and height are limited separately: 1366 x 1040 available gives 1366 x 820. Without a
  // screen the full size stays.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    size = size.boundedTo(screen->availableGeometry().size());
  }
  resize(size);
  setObjectName(QStringLiteral("velmarin_main_window"));

  auto* central = new QWidget(this);
  auto* v = new QVBoxLayout(central);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addWidget(build_header());
  notebook_ = new QTabWidget(central);
  notebook_->setDocumentMode(true);
  v->addWidget(notebook_, 1);
  setCentralWidget(central);

  // Board, tab and panels_ entry share one index from here on. on_tab_changed, refresh_markers and
  // the settings code rely on it.
  for (int i = 0; i < boards_->size(); ++i) {
    auto* panel = new BoardPanel(boards_->board(i), *this, notebook_);
    notebook_->addTab(panel, boards_->board(i).shown_name());
    panels_.push_back(panel);
  }
  apply_user_settings();
  QTimer::singleShot(250, this, &App::rebuild_all_copy_menus);
  QTimer::singleShot(260, this, &App::rebuild_all_copy_menus);
  connect(notebook_, &QTabWidget::currentChanged, this, &App::on_tab_changed);
  // The first tab became current before the signal was connected, so its change went unheard; this
  // call stands in for it. The index is read when the timer fires, not now.
  QTimer::singleShot(200, this, [this] { on_tab_changed(notebook_->currentIndex()); });
  // The logs are written from the serial and motion threads; their state is polled here, so the
  // user hears of a full disk once while it lasts, not once per lost row.
  auto* log_check = new QTimer(this);
  connect(log_check, &QTimer::timeout, this, &App::check_logs);
  log_check->start(kLogCheckMs);
  auto* markers = new QTimer(this);
  connect(markers, &QTimer::timeout, this, &App::refresh_markers);
  markers->start(kMarkerMs);
  register_exit_hook_once();
}

// Needs the panels to exist. COM numbers and tick boxes are filled in before their change signals
// are connected at the end, so loading them does not trigger a save.
void App::apply_user_settings() {
  for (int i = 0; i < boards_->size(); ++i) {
    const auto at = static_cast<std::size_t>(i);
    // The saved lists may be shorter than the board count, and an entry may be empty; in both
    // cases the board keeps its own default.
    if (at < saved_settings_.com_numbers.size() && saved_settings_.com_numbers[at])
      boards_->board(i).var_com_num.set(QString::number(*saved_settings_.com_numbers[at]));
    if (at < saved_settings_.plots_in_tab.size() && saved_settings_.plots_in_tab[at])
      panels_[at]->plots().set_show_embedded(*saved_settings_.plots_in_tab[at]);
  }
  // The charts' height is one choice for every tab: a drag in one tab moves the others too.
  chosen_plot_height_ = saved_settings_.plot_height;
  for (BoardPanel* panel : panels_) {
    if (chosen_plot_height_) panel->set_plot_height(*chosen_plot_height_);
    // The new height is stored before saving, because save_user_settings reads it from
    // chosen_plot_height_. The panel that was dragged already has it and is skipped.
    connect(panel, &BoardPanel::plot_height_chosen, this, [this, panel](int height) {
      chosen_plot_height_ = height;
      for (BoardPanel* other : panels_) {
        if (other != panel) other->set_plot_height(height);
      }
      save_user_settings();
    });
  }
  // Qt moves a window that would not fit the screens of today back into sight.
  if (saved_settings_.window_geometry) restoreGeometry(*saved_settings_.window_geometry);
  // From now on every change is kept at once, so a crash loses nothing the user chose.
  for (int i = 0; i < boards_->size(); ++i) {
    connect(&boards_->board(i).var_com_num, &ObservableText::written, this,
            &App::save_user_settings);
    if (QCheckBox* check = panels_[static_cast<std::size_t>(i)]->plots().plots_in_tab_check())
      connect(check, &QCheckBox::toggled, this, &App::save_user_settings);
  }
}

// Starts from the last saved values and overwrites only what can be read now. If 7 was saved and
// the entry holds text that gives no COM number, 7 is written again.
void App::save_user_settings() {
  UserSettingsValues now = saved_settings_;
  const auto count = static_cast<std::size_t>(boards_->size());
  // Fits both lists to the present number of boards: new places start empty, surplus ones are
  // dropped.
  now.com_numbers.resize(count);
  now.plots_in_tab.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const QString& text = boards_->board(static_cast<int>(i)).var_com_num.get();
    if (const auto com = UserSettings::com_from_text(text)) now.com_numbers[i] = com;
    if (i < panels_.size()) now.plots_in_tab[i] = panels_[i]->plots().plots_in_tab_choice();
  }
  now.language = lang();
  now.window_geometry = saveGeometry();
  now.plot_height = chosen_plot_height_;
  // Signals may call this often; without a difference the file is left alone.
  if (now == saved_settings_) return;
  // The record moves on only after a successful write. After a failure the difference remains, so
  // the next call tries again.
  if (user_settings_.save(now)) saved_settings_ = std::move(now);
}

void App::refresh_markers() {
  if (notebook_ == nullptr || notebook_->count() < boards_->size()) return;  // still being built
  // One reading serves all boards, so their markers are judged at the same moment.
  const double now = monotonic_seconds();
  std::vector<std::vector<BoardMarker>> all;
  for (int i = 0; i < boards_->size(); ++i) {
    BoardController& board = boards_->board(i);
    // One entry is added per board, even an empty one, so that the board number most_urgent
    // returns matches the position in the board set.
    all.push_back(board_markers(board.marker_inputs(now)));
    QStringList words;
    for (BoardMarker m : all.back()) words << translate(marker_key(m));
    const QString title = marked_title(board.shown_name(), words);
    // This runs four times a second, so the tab text is set only when it differs, which spares the
    // tab bar needless updates. The window title below is treated the same way.
    if (notebook_->tabText(i) != title) notebook_->setTabText(i, title);
  }
  QString title = window_title();
  if (const auto urgent = most_urgent(all)) {
    title += QStringLiteral(" — ") + boards_->board(urgent->board).shown_name() +
             QStringLiteral(": ") + translate(marker_key(urgent->marker));
  }
  if (windowTitle() != title) setWindowTitle(title);
}

void App::check_logs() {
  const LogTroubleState state = log_trouble();
  const QString text = state.troubled ? fill(translate(QStringLiteral("logs_not_written")),
                                             {{QStringLiteral("reason"), state.reason}})
                                      : QString();
  // Comparing the finished text catches the start and end of trouble, a new reason and a language
  // switch alike. Trouble that merely goes on ends here.
  if (text == log_status_text_) return;
  log_status_text_ = text;
  if (text.isEmpty()) {
    if (log_status_ != nullptr) {
      log_status_->clearMessage();
      log_status_->hide();
    }
    return;
  }
  log_status_ = statusBar();
  log_status_->setObjectName(QStringLiteral("log_status"));
  log_status_->show();
  log_status_->showMessage(text);
}

App::~App() {
  // Panels go first: they hold references into the board set. The notebook must not report tab
  // changes about panels being deleted.
  QObject::disconnect(notebook_, nullptr, this, nullptr);
  // The panels are children of the notebook, so Qt would delete them only in the base class
  // destructor, after boards_ is gone. Moving the list out and emptying the member first means
  // that code running during the deletion finds no half-deleted panel in panels_.
  const std::vector<BoardPanel*> panels = std::move(panels_);
  panels_.clear();
  for (BoardPanel* p : panels) delete p;
  boards_->shutdown();
}

QWidget* App::build_header() {
  auto* header = new QWidget(this);
  auto* h = new QHBoxLayout(header);
  h->setContentsMargins(12, 10, 12, 6);
  h->setSpacing(0);

  const QDir data(program_data_folder().path);
  // The first file that loads is used. A missing or unreadable one gives a null pixmap and the
  // next is tried; if none loads, logo_label_ stays null and the header starts with the name.
  for (const char* name : {"logo_36.png", "logo.png"}) {
    const QPixmap logo(data.filePath(QLatin1String(name)));
    if (logo.isNull()) continue;
    auto* image = new QLabel(header);
    image->setObjectName(QStringLiteral("header_logo"));
    image->setAccessibleName(kAppName);
    logo_label_ = image;
    // Only shrinks: a logo of 144 x 72 becomes 72 x 36, while one 30 high keeps its size.
    image->setPixmap(logo.height() > 36 ? logo.scaledToHeight(36, Qt::SmoothTransformation) : logo);
    image->setContentsMargins(0, 2, 0, 2);
    h->addWidget(image);
    h->addSpacing(8);
    break;
  }
  auto* name = new QLabel(kAppName, header);
  name->setFont(theme::section_font());
  h->addWidget(name);
  h->addSpacing(8);
  h->addWidget(muted_label(QStringLiteral("v") + kVersion, header));
  h->addSpacing(14);

  const QUrl site(QStringLiteral(VELMARIN_WEBSITE_URL));
  const QString shown = site.toString(QUrl::RemoveScheme).mid(2);  // without "https://"
  // arg() with three values fills all places in one pass, so percent signs in the encoded address
  // are not taken for place markers. The visible text is escaped because the label renders HTML.
  auto* link = new QLabel(
      QStringLiteral("<a href=\"%1\" style=\"color:%2\">%3</a>")
          .arg(site.toString(QUrl::FullyEncoded), theme::kAccent.name(), shown.toHtmlEscaped()),
      header);
  link->setFont(theme::base_font(10));
  link->setTextFormat(Qt::RichText);
  link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  link->setOpenExternalLinks(true);  // the system's default browser
  link->setCursor(Qt::PointingHandCursor);
  link->setAccessibleName(QStringLiteral("Website"));
  h->addWidget(link);
  // What is added after this stretch sits at the right edge, in the order of the calls.
  h->addStretch(1);
  build_stop_all(h);

  h->addWidget(build_language_switch(header));
  h->addSpacing(8);
  help_button_ = new QToolButton(header);
  help_button_->setPopupMode(QToolButton::InstantPopup);
  help_button_->setCursor(Qt::PointingHandCursor);
  help_menu_ = new QMenu(help_button_);
  help_button_->setMenu(help_menu_);
  // The setter receives a plain QObject; the cast holds because the object bound here is this same
  // button.
  bindings_.add(help_button_, QStringLiteral("menu_help"), QStringLiteral("Help"),
                [](QObject* w, const QString& t) { static_cast<QToolButton*>(w)->setText(t); });
  rebuild_help_menu();
  h->addWidget(help_button_);
  return header;
}

// Any language other than "pl" shows as EN. The button is checked before the signals are
// connected, so building the header does not start a language switch while the panels are still
// missing.
QWidget* App::build_language_switch(QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* h = new QHBoxLayout(box);
  h->setContentsMargins(6, 0, 0, 0);
  h->setSpacing(6);
  radio_pl_ = new QRadioButton(QStringLiteral("PL"), box);
  radio_en_ = new QRadioButton(QStringLiteral("EN"), box);
  auto* group = new QButtonGroup(box);
  group->addButton(radio_pl_);
  group->addButton(radio_en_);
  (lang() == QLatin1String("pl") ? radio_pl_ : radio_en_)->setChecked(true);
  // The group is exclusive, so one click toggles both buttons, one off and one on. Reacting only
  // to the one going on gives a single switch.
  connect(radio_pl_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) set_language(QStringLiteral("pl"));
  });
  connect(radio_en_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) set_language(QStringLiteral("en"));
  });
  h->addWidget(radio_pl_);
  h->addWidget(radio_en_);
  return box;
}

// Menu entries hold the text translated when they were made, so a new language needs new entries.
// clear() deletes the old actions and their connections with them, so nothing fires twice.
void App::rebuild_help_menu() {
  if (!help_menu_) return;
  best_effort(lcApp(), "rebuilding the Help menu", [&] {
    help_menu_->clear();
    auto entry = [this](const char* key, auto open) {
      connect(help_menu_->addAction(translate(QLatin1String(key))), &QAction::triggered, this,
              open);
    };
    // The document is captured by value, because the action is triggered long after this function
    // has returned.
    auto doc = [this](HelpDoc d) { return [this, d] { open_help(d); }; };
    entry("menu_manual", doc(HelpDoc::kManual));
    entry("menu_quick_start", doc(HelpDoc::kQuickStart));
    entry("menu_tuning_checklist", doc(HelpDoc::kTuningChecklist));
    help_menu_->addSeparator();
    entry("menu_disclaimer", doc(HelpDoc::kDisclaimer));
    help_menu_->addSeparator();
    entry("menu_firmware", [this] { open_firmware_window(); });
  });
}

QDialog* App::open_help(HelpDoc doc) {
  if (doc == HelpDoc::kTuningChecklist) return open_checklist();
  return open_help_window(this, doc, lang(), [this](const QString& key) { return translate(key); });
}

// One checklist window at a time: asking again brings the open one forward, ticks and all.
QDialog* App::open_checklist() {
  // checklist_ is a QPointer and turns null when the window deletes itself on closing, so a closed
  // checklist is built anew. An open one keeps the language it was built in.
  if (checklist_) {
    checklist_->show();
    checklist_->raise();
    checklist_->activateWindow();
    return checklist_;
  }
  QDialog* window = nullptr;
  best_effort(lcApp(), "opening the tuning checklist", [&] {
    const QString body = help_text(HelpDoc::kTuningChecklist, lang());
    // Leaves only the lambda: window is still null, and the caller gets null.
    if (body.isEmpty()) return;
    window = new ChecklistWindow(this, body, translate(help_title_key(HelpDoc::kTuningChecklist)),
                                 translate(QStringLiteral("btn_close")), checklist_ticks_);
    window->show();
  });
  checklist_ = window;
  return window;
}

// Always in sight, whatever tab or scroll position: the one control that must never be hunted for.
void App::build_stop_all(QHBoxLayout* h) {
  // Works because the layout was created on the header widget; a layout not yet set on a widget
  // would give null here.
  QWidget* header = h->parentWidget();
  stop_all_status_ = muted_label({}, header);
  stop_all_status_->setWordWrap(true);
  stop_all_status_->setMaximumWidth(420);
  status_line(stop_all_status_, QStringLiteral("Stop all status"));
  h->addWidget(stop_all_status_);
  h->addSpacing(8);
  stop_all_button_ = new QPushButton(header);
  stop_all_button_->setObjectName(QStringLiteral("stop_all"));
  stop_all_button_->setProperty(theme::kRoleProperty, QStringLiteral("stop"));
  stop_all_button_->setAccessibleName(QStringLiteral("Stop all"));
  stop_all_button_->setCursor(Qt::PointingHandCursor);
  bindings_.add(stop_all_button_, QStringLiteral("btn_stop_all"), QStringLiteral("Stop all"),
                [](QObject* w, const QString& t) { static_cast<QPushButton*>(w)->setText(t); });
  // A second binding on the same button: the first keeps its label in the current language, this
  // one its tooltip.
  bindings_.add(stop_all_button_, QStringLiteral("tt_stop_all"), QString(),
                [](QObject* w, const QString& t) { static_cast<QPushButton*>(w)->setToolTip(t); });
  connect(stop_all_button_, &QPushButton::clicked, this, &App::stop_all);
  h->addWidget(stop_all_button_);
  h->addSpacing(14);

  // Escape anywhere in the program's windows, unless a dialog is open (it takes Escape itself).
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::ApplicationShortcut);
  connect(escape, &QShortcut::activated, this, [this] {
    // The popup test covers open menus and drop-down lists as well: while one is up, Escape stops
    // no board.
    if (QApplication::activeModalWidget() == nullptr &&
        QApplication::activePopupWidget() == nullptr)
      stop_all();
  });
}

// The board set returns a line of text for what it stopped; an empty list means there was nothing
// to stop, and the header says so. The text is not bound, so it keeps its language after a switch.
void App::stop_all() {
  const QStringList lines = boards_->stop_all();
  stop_all_status_->setText(lines.isEmpty() ? translate(QStringLiteral("stop_all_nothing"))
                                            : lines.join(u'\n'));
}

FirmwareWindow* App::open_firmware_window() {
  return FirmwareWindow::open(this, lang(), [this](const QString& key) { return translate(key); });
}

void App::set_language(const QString& code) {
  // Must come first, since everything below reads the language back from the board set. A false
  // result leaves the window as it is.
  if (!boards_->language().set_language(normalize_language_choice(code))) return;
  QRadioButton* radio = lang() == QLatin1String("pl") ? radio_pl_ : radio_en_;
  // When the switch came from code, this fires the radio's toggled handler and calls set_language
  // again. The radio is already checked by then, so it goes no deeper.
  if (radio && !radio->isChecked()) radio->setChecked(true);
  qt_translations_.follow(lang());
  refresh_texts();  // the tabs' names and markers too
  for (BoardPanel* p : panels_) p->apply_language();
  rebuild_all_copy_menus();
  save_user_settings();
}

// Tab titles, Help entries and the log message are composed from translations rather than bound,
// so refreshing the bindings alone would leave them in the old language.
void App::refresh_texts() {
  bindings_.refresh();
  refresh_markers();
  rebuild_help_menu();
  check_logs();
}

void App::rebuild_all_copy_menus() {
  for (BoardPanel* p : panels_) p->rebuild_copy_board_menu();
}

void App::on_tab_changed(int index) {
  // Qt reports -1 when no tab is current, and panels_ is empty during destruction; neither may
  // reach the index below.
  if (index < 0 || index >= static_cast<int>(panels_.size())) return;
  best_effort(lcApp(), "rebuilding the copy menu of the shown tab",
              [&] { panels_[index]->rebuild_copy_board_menu(); });
}

// The first event is ignored and the request runs from the event loop, so its dialog does not open
// inside this handler. Once the boards are down, on_close_request sets closing_ and calls close(),
// which brings the second event here to be accepted. If the user declines, closing_ stays false
// and the window remains.
void App::closeEvent(QCloseEvent* event) {
  if (closing_) {
    event->accept();
    return;
  }
  event->ignore();
  QTimer::singleShot(0, this, &App::on_close_request);
}

// Moves and resizes stamp the same field, in seconds of the monotonic clock, so changes to the
// system time do not disturb it. Nothing is saved here: the geometry goes to the file with the
// next saved change or on closing.
void App::moveEvent(QMoveEvent* event) {
  last_geometry_change_ = monotonic_seconds();
  QMainWindow::moveEvent(event);
}

void App::resizeEvent(QResizeEvent* event) {
  last_geometry_change_ = monotonic_seconds();
  QMainWindow::resizeEvent(event);
}

}  // namespace velmarin
