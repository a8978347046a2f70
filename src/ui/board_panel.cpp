#include "ui/board_panel.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QVBoxLayout>

#include "board/board_controller.h"
#include "board/board_set.h"
#include "common/best_effort.h"
#include "profiles/all_boards_ini.h"
#include "profiles/copying.h"
#include "ui/apply_button.h"
#include "ui/mode_card.h"
#include "ui/panel_host.h"
#include "ui/panel_plots.h"
#include "ui/scroll_host.h"
#include "ui/text_bindings.h"
#include "ui/theme.h"
#include "ui/tooltip.h"
#include "ui/tuning_card.h"
#include "ui/ui_log.h"
#include "ui/widgets.h"

namespace velmarin {

BoardPanel::BoardPanel(BoardController& board, PanelHost& host, QWidget* parent)
    : QWidget(parent), board_(board), host_(host) {
  compact_timer_.setSingleShot(true);
  connect(&compact_timer_, &QTimer::timeout, this, &BoardPanel::run_compact_pass);
  plots_ = new PanelPlots(board_, host_, this);
  build_layout();
  plots_->start();
  ui_tick_timer_.setSingleShot(true);
  connect(&ui_tick_timer_, &QTimer::timeout, this, &BoardPanel::ui_tick);
  ui_tick_timer_.start(kUiTickMs);
}

void BoardPanel::ui_tick() {
  static FirstFailureOnly motion_once;
  best_effort(lcUi(), "passing the motion state to the loop", motion_once,
              [&] { board_.modes().sync_motion_state_from_ui(); });
  static FirstFailureOnly plots_once;
  best_effort(lcUi(), "updating the plots", plots_once, [&] { plots_->tick(); });
  static FirstFailureOnly udp_once;
  best_effort(lcUi(), "refreshing the UDP status", udp_once,
              [&] { mode_card_->refresh_udp_status(); });
  ui_tick_timer_.start(kUiTickMs);
}

BoardPanel::~BoardPanel() {
  if (host_window_) host_window_->removeEventFilter(this);
}

void BoardPanel::build_layout() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  frame_ = new QWidget(this);
  frame_layout_ = new QGridLayout(frame_);
  frame_layout_->setContentsMargins(12, 12, 12, 12);
  frame_layout_->setHorizontalSpacing(14);
  frame_layout_->setColumnStretch(0, 1);
  frame_layout_->setColumnStretch(1, 2);
  frame_layout_->setColumnMinimumWidth(0, 460);
  frame_layout_->setColumnMinimumWidth(1, 520);
  frame_layout_->setRowStretch(0, 1);
  outer->addWidget(frame_, 1);

  left_scroll_ = new ScrollHost(build_left_column(), frame_);
  left_scroll_->setMinimumWidth(460);
  frame_layout_->addWidget(left_scroll_, 0, 0);
  frame_layout_->addWidget(build_right_column(), 0, 1);

  auto* foot = host_.bindings().bind(muted_label({}, this), QStringLiteral("foot_serial"));
  foot->setContentsMargins(12, 0, 12, 10);
  outer->addWidget(foot);

  // Compact passes follow the main window's height: one 200 ms after the build, then 120 ms
  // after the last of a burst of resizes.
  host_window_ = host_.host_window();
  if (host_window_) host_window_->installEventFilter(this);
  compact_timer_.start(200);
}

// Embedded plots above the tuning card, with a splitter between them that the user can drag. The
// tuning card keeps its height while the window grows or shrinks and the charts take the rest;
// only the grid inside the card scrolls, so the column never has a scroll area in a scroll area.
// Hiding the plots gives the tuning card the whole column.
QWidget* BoardPanel::build_right_column() {
  splitter_ = new QSplitter(Qt::Vertical, frame_);
  splitter_->setObjectName(QStringLiteral("plots_tuning_splitter"));
  splitter_->setChildrenCollapsible(false);
  splitter_->setHandleWidth(8);
  splitter_->setMinimumWidth(520);
  QWidget* pane = plots_->build_pane(splitter_);
  pane->setMinimumHeight(kMinPlotHeight);
  tuning_ = new TuningCard(board_, host_, splitter_);
  tuning_->setMinimumWidth(520);
  splitter_->addWidget(pane);
  splitter_->addWidget(tuning_);
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 0);
  connect(splitter_, &QSplitter::splitterMoved, this,
          [this] { emit plot_height_chosen(plot_height()); });
  return splitter_;
}

int BoardPanel::plot_height() const {
  return splitter_->sizes().value(0);
}

void BoardPanel::set_plot_height(int height) {
  const QList<int> sizes = splitter_->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  if (total <= 0 || !plots_->pane()->isVisibleTo(this)) {
    wanted_plot_height_ = height;  // laid out later, or when the plots are shown again
    return;
  }
  wanted_plot_height_.reset();
  const int plots = std::clamp(height, kMinPlotHeight, std::max(kMinPlotHeight, total - 120));
  splitter_->setSizes({plots, total - plots});
}

QWidget* BoardPanel::build_left_column() {
  auto* column = new QWidget();
  auto* v = new QVBoxLayout(column);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  QVBoxLayout* body = nullptr;
  add_card(v, QStringLiteral("section_connection"), &body);
  build_connection_card(body);
  add_card(v, QStringLiteral("section_plots"), &body);
  build_plots_card(body);
  add_card(v, QStringLiteral("section_mode"), &body);
  build_mode_card(body);
  add_card(v, QStringLiteral("section_actions"), &body);
  build_actions_card(body);
  add_card(v, QStringLiteral("section_profiles"), &body);
  build_profiles_card(body);
  v->addStretch(1);
  return column;
}

QWidget* BoardPanel::add_card(QVBoxLayout* column, const QString& title_key, QVBoxLayout** body) {
  Card card = make_card(column->parentWidget());
  host_.bindings().bind(card.title, title_key);
  card_titles_.insert(title_key, card.title);
  column->addWidget(card.frame);
  *body = card.body_layout;
  return card.frame;
}

QPushButton* BoardPanel::button(const QString& key, const QString& tip_key, QWidget* parent) {
  auto* b = host_.bindings().bind(new QPushButton(parent), key);
  b->setObjectName(key);  // automation finds a button by what it does, whatever the language
  if (!tip_key.isEmpty()) tip(b, tip_key);
  return b;
}

void BoardPanel::tip(QWidget* widget, const QString& key) {
  attach_tip(widget, host_, key);
}

void BoardPanel::build_connection_card(QVBoxLayout* body) {
  QWidget* parent = body->parentWidget();
  auto* row = new QHBoxLayout();
  row->setSpacing(0);
  com_label_ = new QLabel(parent);
  bind_label(com_label_, board_.var_com_label);
  com_entry_ = new QLineEdit(parent);
  com_entry_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), com_entry_));
  com_entry_->setFixedWidth(com_entry_->fontMetrics().horizontalAdvance(QStringLiteral("0")) * 6 +
                            14);
  com_entry_->setAccessibleName(QStringLiteral("COM #"));
  bind_entry(com_entry_, board_.var_com_num);
  tip(com_entry_, QStringLiteral("tt_com_num"));
  auto* connect_btn = button(QStringLiteral("btn_connect"), QStringLiteral("tt_connect"), parent);
  connect_btn->setProperty(theme::kRoleProperty, QStringLiteral("primary"));
  auto* disconnect_btn =
      button(QStringLiteral("btn_disconnect"), QStringLiteral("tt_disconnect"), parent);
  connect(connect_btn, &QPushButton::clicked, this, [this] { board_.connect(); });
  connect(disconnect_btn, &QPushButton::clicked, this, [this] { board_.disconnect(); });
  row->addWidget(com_label_);
  row->addSpacing(8);
  row->addWidget(com_entry_);
  row->addSpacing(10);
  row->addWidget(connect_btn);
  row->addSpacing(6);
  row->addWidget(disconnect_btn);
  row->addStretch(1);
  body->addLayout(row);
  body->addSpacing(2);
  auto* status = muted_label({}, parent);
  status->setWordWrap(true);  // connect errors name every place tried: long, and must not clip
  status_line(status, QStringLiteral("Connection status"));
  bind_label(status, board_.var_conn);
  // A board that has gone quiet is shown in the warning colour, not as a healthy connection.
  auto warn = [status](int on) {
    set_style_property(status, theme::kRoleProperty,
                       on != 0 ? QStringLiteral("warning") : QStringLiteral("muted"));
  };
  warn(board_.var_conn_warning.get());
  QObject::connect(&board_.var_conn_warning, &ObservableInt::written, status, warn);
  body->addWidget(status);
  auto* cut_out = new QLabel(parent);
  cut_out->setProperty(theme::kRoleProperty, QStringLiteral("warning"));
  cut_out->setWordWrap(true);
  cut_out->setAccessibleName(QStringLiteral("Motor cut-out status"));
  bind_label(cut_out, board_.var_cut_out);
  // Hidden while no motor is cut out, so the card keeps its height in the usual case.
  auto show_if_any = [cut_out](const QString& text) { cut_out->setVisible(!text.isEmpty()); };
  show_if_any(board_.var_cut_out.get());
  QObject::connect(&board_.var_cut_out, &ObservableText::written, cut_out, show_if_any);
  body->addWidget(cut_out);
}

void BoardPanel::build_plots_card(QVBoxLayout* body) {
  plots_->build_card_controls(body);
}

void BoardPanel::build_mode_card(QVBoxLayout* body) {
  mode_card_ = new ModeCard(board_, host_, body->parentWidget());
  body->addWidget(mode_card_);
}

void BoardPanel::build_actions_card(QVBoxLayout* body) {
  QWidget* parent = body->parentWidget();
  auto* row1 = new QHBoxLayout();
  // Every press reaches the handler, also while the button is disabled, so a blocked press can
  // say why.
  auto* apply = host_.bindings().bind(new ApplyButton(parent), QStringLiteral("btn_apply"));
  apply->setEnabled(false);
  connect(apply, &ApplyButton::activated, this, &BoardPanel::request_apply);
  apply_button_ = apply;
  Tooltip::attach(apply_button_, [this] { return board_.apply().tooltip_text(); });
  apply->set_description([this] { return board_.apply().tooltip_text(); });
  badge_ = muted_label({}, parent);
  badge_->setWordWrap(true);
  status_line(badge_, QStringLiteral("Apply state"));
  // The words are for the user; the state's code stays a hover away, as the logs write it.
  Tooltip::attach(badge_, [this] { return board_.apply().badge_text(); });
  auto* read_back = button(QStringLiteral("btn_read_back"), QStringLiteral("tt_read_back"), parent);
  // Queued like Apply: the handler may ask first, and a box must not open inside the click.
  connect(read_back, &QPushButton::clicked, this,
          [this] { QTimer::singleShot(0, this, [this] { board_.read_back_all(); }); });
  row1->addWidget(apply_button_);
  row1->addSpacing(6);
  row1->addWidget(read_back);
  row1->addStretch(1);
  body->addLayout(row1);
  body->addWidget(badge_);
  connect(&board_.apply(), &ApplyStateMachine::state_changed, this,
          &BoardPanel::update_apply_widgets);
  update_apply_widgets();

  auto* row2 = new QHBoxLayout();
  auto* enable = button(QStringLiteral("btn_enable"), QStringLiteral("tt_enable"), parent);
  auto* save = button(QStringLiteral("btn_save_eeprom"), QStringLiteral("tt_save_eeprom"), parent);
  connect(enable, &QPushButton::clicked, this, [this] { board_.commands().enable_board(); });
  connect(save, &QPushButton::clicked, this, [this] { board_.commands().save_eeprom(true); });
  row2->addWidget(enable);
  row2->addSpacing(6);
  row2->addWidget(save);
  row2->addStretch(1);
  body->addLayout(row2);

  auto* row3 = new QHBoxLayout();
  auto* profile = muted_label({}, parent);
  status_line(profile, QStringLiteral("Profile status"));
  bind_label(profile, board_.var_profile_status());
  auto* arduino = muted_label({}, parent);
  arduino->setWordWrap(true);
  status_line(arduino, QStringLiteral("Arduino status"));
  bind_label(arduino, board_.var_arduino_status());
  row3->addWidget(profile, 0, Qt::AlignTop);
  row3->addSpacing(14);
  row3->addWidget(arduino, 1);
  body->addLayout(row3);
}

void BoardPanel::build_profiles_card(QVBoxLayout* body) {
  QWidget* parent = body->parentWidget();
  auto* row1 = new QHBoxLayout();
  // Both act on every board, whichever tab they are pressed in.
  auto* save_ini =
      button(QStringLiteral("btn_save_ini_all"), QStringLiteral("tt_save_ini"), parent);
  auto* load_ini =
      button(QStringLiteral("btn_load_ini_all"), QStringLiteral("tt_load_ini"), parent);
  connect(save_ini, &QPushButton::clicked, this,
          [this] { host_.profiles().save_all_profiles_prompt(); });
  connect(load_ini, &QPushButton::clicked, this,
          [this] { host_.profiles().load_all_profiles_prompt(); });
  row1->addWidget(save_ini);
  row1->addSpacing(6);
  row1->addWidget(load_ini);
  row1->addStretch(1);
  body->addLayout(row1);

  auto* row2 = new QHBoxLayout();
  auto* m1m2 = button(QStringLiteral("btn_copy_m1_m2"), QStringLiteral("tt_copy_m1m2"), parent);
  auto* m2m1 = button(QStringLiteral("btn_copy_m2_m1"), QStringLiteral("tt_copy_m2m1"), parent);
  connect(m1m2, &QPushButton::clicked, this, [this] { copy_motor(board_, 1, 2); });
  connect(m2m1, &QPushButton::clicked, this, [this] { copy_motor(board_, 2, 1); });
  row2->addWidget(m1m2);
  row2->addSpacing(6);
  row2->addWidget(m2m1);
  row2->addStretch(1);
  body->addLayout(row2);

  auto* row3 = new QHBoxLayout();
  auto* copy_to =
      button(QStringLiteral("btn_copy_board_to"), QStringLiteral("tt_copy_board_to"), parent);
  copy_dest_ = new QComboBox(parent);
  copy_dest_->setMinimumContentsLength(16);
  copy_dest_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  copy_dest_->setPlaceholderText(host_.translate(QStringLiteral("copy_dest_all")));
  copy_dest_->setAccessibleName(QStringLiteral("Copy destination"));
  tip(copy_dest_, QStringLiteral("tt_copy_board_to"));
  connect(copy_to, &QPushButton::clicked, this, &BoardPanel::copy_board_to_selected);
  row3->addWidget(copy_to);
  row3->addSpacing(10);
  row3->addWidget(copy_dest_);
  row3->addStretch(1);
  body->addLayout(row3);
  rebuild_copy_board_menu();
}

void BoardPanel::update_apply_widgets() {
  apply_button_->setEnabled(board_.apply().buttons_enabled());
  set_label_text(badge_, board_.apply().badge_label());
  if (tuning_) tuning_->refresh_caption();  // null while the left column is being built
}

bool BoardPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == host_window_ && event->type() == QEvent::Resize) {
    compact_timer_.start(120);
  }
  return QWidget::eventFilter(watched, event);
}

// The press is handled once the event that carried it has been delivered: the handler may open
// modal boxes, which must not run inside the button's own event handling. An entry still being
// typed in is finished first (a disabled button takes no focus, so no focus-out did it), and the
// state is judged on the finished values rather than on the last keystroke's debounced look.
void BoardPanel::request_apply(bool shift_held) {
  QTimer::singleShot(0, this, [this, shift_held] {
    tuning_->finish_focused_entry();
    if (board_.apply().evaluation_pending()) board_.apply().eval_apply_state();
    board_.apply().apply_click(shift_held);
  });
}

int BoardPanel::compact_level_for_height(int height) {
  if (height > 0 && height < 820) return 2;
  if (height > 0 && height < 950) return 1;
  return 0;
}

int BoardPanel::compact_level() const {
  return compact_level_for_height(host_window_ ? host_window_->height() : 0);
}

void BoardPanel::run_compact_pass() {
  set_compact(compact_level());
  if (wanted_plot_height_) set_plot_height(*wanted_plot_height_);
}

void BoardPanel::set_compact(int level) {
  level = std::clamp(level, 0, 2);
  if (level == compact_) return;
  compact_ = level;
  frame_layout_->setContentsMargins(10, 10, 10, 10);
  frame_layout_->setHorizontalSpacing(12);
  if (QLayout* tuning = tuning_->layout()) tuning->setContentsMargins(10, 8, 10, 10);
  plots_->set_frame_margins(level);
}

void BoardPanel::apply_language() {
  best_effort(lcUi(), "retranslating the connection texts", [&] {
    board_.refresh_connection_text();
    board_.refresh_com_label();
    board_.refresh_cut_out_text();
  });
  best_effort(lcUi(), "retranslating the apply texts", [&] {
    update_apply_widgets();
    tuning_->refresh_accessible_names();
  });
  best_effort(lcUi(), "retranslating the plots", [&] { plots_->apply_language(); });
  mode_card_->apply_language();  // keeps the selected mode
}

void BoardPanel::rebuild_copy_board_menu() {
  const int index = host_.boards().index_of(&board_);
  if (index < 0) return;  // the window is still being built
  const CopyDestinations dest = copy_destinations(host_.boards(), index);
  // The choice is kept by where it leads: after a language switch its label is another text.
  const QString chosen = copy_dest_map_.value(copy_dest_->currentText(), QStringLiteral("all"));
  copy_dest_map_ = dest.targets;
  copy_dest_->blockSignals(true);
  copy_dest_->clear();
  copy_dest_->addItems(dest.labels);
  const int keep = dest.index_of_target(chosen);
  copy_dest_->setCurrentIndex(keep >= 0 ? keep : 0);
  copy_dest_->blockSignals(false);
  copy_dest_->setPlaceholderText(host_.translate(QStringLiteral("copy_dest_all")));
}

void BoardPanel::copy_board_to_selected() {
  best_effort(lcUi(), "copying the board's values", [&] {
    const QString target = copy_dest_map_.value(copy_dest_->currentText(), QStringLiteral("all"));
    copy_board_to(host_.boards(), board_, target);
  });
}

}  // namespace velmarin
