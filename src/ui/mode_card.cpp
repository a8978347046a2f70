/*
 * Shows one board's motion mode with the controls that belong to it, and passes the user's input
 * on to the board. The widgets for manual targets, the generator and UDP are built once in the
 * constructor and then shown or hidden. A pick in the mode list writes var_mode and calls
 * MotionModes; its mode_shown signal comes back to show_mode, which decides what is visible.
 * Sliders are tied both ways to the board's settings, so a change from elsewhere appears here
 * without being sent back. A repeating timer refreshes the feedback figures, which arrive without
 * a signal to this card.
 */
#include "ui/mode_card.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSlider>
#include <QVBoxLayout>

#include "board/board_controller.h"
#include "common/best_effort.h"
#include "motion/modes.h"
#include "ui/panel_host.h"
#include "ui/text_bindings.h"
#include "ui/theme.h"
#include "ui/tooltip.h"
#include "ui/ui_log.h"
#include "ui/widgets.h"

namespace velmarin {
namespace {

// Measures with the digit 0, since the fields sized this way show numbers. The width follows the
// font in use at the time of the call and is not adjusted later.
int char_width(const QWidget* w, int chars) {
  return w->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars;
}

}  // namespace

ModeCard::ModeCard(BoardController& board, PanelHost& host, QWidget* parent)
    : QWidget(parent), board_(board), host_(host) {
  // Plain widgets take the window's base colour; inside a card they must take the card's.
  setProperty(theme::kRoleProperty, QStringLiteral("cardBody"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(6);
  build_selector(v);
  build_hold_row(v);

  mode_panel_ = new QWidget(this);
  mode_panel_->setProperty(theme::kRoleProperty, QStringLiteral("cardBody"));
  auto* panel = new QVBoxLayout(mode_panel_);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->setSpacing(8);
  description_ = muted_label({}, mode_panel_);
  description_->setWordWrap(true);
  description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Lines wrap 20 pixels short of the card's width. A right margin does it rather than a maximum
  // width: the layout then asks the label for its height at the width it really gets, so a
  // second line is never cut off.
  description_->setContentsMargins(0, 0, 20, 0);
  status_line(description_, QStringLiteral("Mode description"));  // read as the text it shows
  panel->addWidget(description_);
  panel->addWidget(build_manual_frame());
  panel->addWidget(build_generator_frame());
  udp_status_ = muted_label({}, mode_panel_);
  udp_status_->setWordWrap(true);
  udp_status_->setObjectName(QStringLiteral("udp_status"));
  status_line(udp_status_, QStringLiteral("UDP input"));
  udp_status_->hide();
  panel->addWidget(udp_status_);
  v->addWidget(mode_panel_);

  // Connected once the widgets that show_mode touches exist, and before the call below, so that a
  // mode_shown sent during that call already sets up the card for the current mode.
  connect(&board_.modes(), &MotionModes::mode_shown, this, &ModeCard::show_mode);
  board_.modes().on_mode_changed(true);
  refresh_manual_labels();

  // Single shot and restarted by its own handler: the next 120 ms begin when a refresh has ended,
  // so slow refreshes cannot pile up.
  feedback_pump_.setSingleShot(true);
  connect(&feedback_pump_, &QTimer::timeout, this, [this] {
    // Being static inside the lambda, this object is shared by the cards of all boards, not kept
    // per card.
    static FirstFailureOnly once;
    best_effort(lcUi(), "refreshing the feedback labels", once, [&] { refresh_feedback_labels(); });
    feedback_pump_.start(120);
  });
  feedback_pump_.start(120);
  // The tip's width depends on that of manual_buttons_, which has no laid-out size yet during
  // construction, so the first wrap waits 50 ms. With the card as context, the call is dropped if
  // the card is destroyed first.
  QTimer::singleShot(50, this, &ModeCard::wrap_manual_tip);
}

void ModeCard::build_selector(QVBoxLayout* v) {
  auto* row = new QHBoxLayout();
  row->setSpacing(0);
  auto* label = host_.bindings().bind(new QLabel(this), QStringLiteral("lbl_mode"));
  combo_ = new QComboBox(this);
  combo_->setEditable(false);
  combo_->setMinimumContentsLength(22);
  // The size hint comes from the 22 characters set above and not from the longest entry, so a long
  // translated mode name does not widen the column.
  combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo_->setAccessibleName(QStringLiteral("Mode"));
  attach_tip(combo_, host_, QStringLiteral("tt_mode_combo"));
  rebuild_combo();
  // `activated` also fires when the entry already selected is picked again: every pick runs the
  // whole reaction.
  connect(combo_, &QComboBox::activated, this, [this](int) {
    // The text is written before the reaction runs, so on_mode_changed finds the new mode in
    // var_mode. The listener below sees that the list already shows this text and does nothing.
    board_.var_mode.set(combo_->currentText());
    board_.modes().on_mode_changed(false);
  });
  // The other direction: a mode written by other code moves the selection without signals from the
  // list. A text that matches no entry leaves the selection where it was.
  connect(&board_.var_mode, &ObservableText::written, combo_, [this](const QString& text) {
    if (combo_->currentText() == text) return;
    const QSignalBlocker block(combo_);
    const int i = combo_->findText(text.trimmed());
    if (i >= 0) combo_->setCurrentIndex(i);
  });
  row->addWidget(label);
  row->addSpacing(8);
  row->addWidget(combo_);
  row->addStretch(1);
  v->addLayout(row);
}

void ModeCard::build_hold_row(QVBoxLayout* v) {
  hold_row_ = new QWidget(this);
  hold_row_->setProperty(theme::kRoleProperty, QStringLiteral("cardBody"));
  auto* row = new QHBoxLayout(hold_row_);
  row->setContentsMargins(0, 0, 0, 0);
  auto* text = host_.bindings().bind(new QLabel(hold_row_), QStringLiteral("mode_holding"));
  text->setProperty(theme::kRoleProperty, QStringLiteral("warning"));
  text->setWordWrap(true);
  text->setAccessibleName(QStringLiteral("Motion hold status"));
  start_button_ =
      host_.bindings().bind(new QPushButton(hold_row_), QStringLiteral("btn_start_motion"));
  start_button_->setProperty(theme::kRoleProperty, QStringLiteral("primary"));
  start_button_->setAccessibleName(QStringLiteral("Start motion"));
  attach_tip(start_button_, host_, QStringLiteral("tt_start_motion"));
  connect(start_button_, &QPushButton::clicked, this, [this] { board_.modes().start_motion(); });
  row->addWidget(text, 1);
  row->addWidget(start_button_);
  v->addWidget(hold_row_);
  // hold_changed reports later changes, so the state at construction has to be read once here.
  hold_row_->setVisible(board_.modes().holding());
  connect(&board_.modes(), &MotionModes::hold_changed, hold_row_, &QWidget::setVisible);
}

void ModeCard::rebuild_combo() {
  // Clearing and refilling moves the current index several times; with signals blocked, listeners
  // see none of these passing selections.
  const QSignalBlocker block(combo_);
  combo_->clear();
  combo_->addItems(mode_display_list(board_.language()));
  const int i = combo_->findText(board_.var_mode.get().trimmed());
  // A text missing from the list shows the first entry, while var_mode itself keeps what it had.
  combo_->setCurrentIndex(i >= 0 ? i : 0);
}

// Ties a slider and a value together in both directions. Each side first compares, so a change
// stops once both agree instead of going round in a loop.
QSlider* ModeCard::bound_slider(ObservableInt& value, int max, QWidget* parent) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setRange(0, max);
  // Set before the connections exist. A value outside 0..max is clamped in the slider alone and
  // not written back to the setting.
  slider->setValue(value.get());
  // The value is the context object of this connection, so the reference captured in the lambda is
  // not used after the value is destroyed.
  connect(slider, &QSlider::valueChanged, &value, [&value](int v) {
    if (v != value.get()) value.set(v);
  });
  connect(&value, &ObservableInt::written, slider, [slider](int v) {
    if (slider->value() == v) return;
    // Without the blocker a clamped figure would travel back: 1100 written to a target shows as
    // 1023 on a slider with that maximum, and the setting still holds 1100.
    const QSignalBlocker block(slider);
    slider->setValue(v);
  });
  return slider;
}

ModeCard::ManualRow ModeCard::add_manual_row(QVBoxLayout* v, const QString& key,
                                             ObservableInt& value) {
  // The layout must already be installed on a widget; that widget becomes the parent of the row's
  // controls.
  QWidget* parent = v->parentWidget();
  ManualRow r;
  r.label_key = key;
  auto* row = new QHBoxLayout();
  row->addWidget(host_.bindings().bind(new QLabel(parent), key));
  r.slider = bound_slider(value, 1023, parent);
  row->addWidget(r.slider, 1);
  r.value = new QLabel(parent);
  // Fixed widths here and for the feedback keep the slider from changing length as the number of
  // digits changes.
  r.value->setFixedWidth(char_width(parent, 6));
  r.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(r.value);
  r.feedback = muted_label({}, parent);
  r.feedback->setFixedWidth(char_width(parent, 10));
  r.feedback->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  row->addSpacing(6);
  row->addWidget(r.feedback);
  v->addLayout(row);
  // A write to one target refreshes the labels of both rows, so neither target may be written
  // until both entries of manual_ are filled.
  connect(&value, &ObservableInt::written, this, [this] { refresh_manual_labels(); });
  return r;
}

QWidget* ModeCard::build_manual_frame() {
  Card card = make_card(mode_panel_);
  manual_frame_ = card.frame;
  manual_frame_->setObjectName(QStringLiteral("manual_frame"));
  host_.bindings().bind(card.title, QStringLiteral("section_manual_target"));
  QVBoxLayout* v = card.body_layout;
  ModeSettings& m = board_.mode_settings();
  manual_[0] = add_manual_row(v, QStringLiteral("lbl_motor1_target"), m.var_manual_t1);
  manual_[1] = add_manual_row(v, QStringLiteral("lbl_motor2_target"), m.var_manual_t2);
  // Goes through both rows, so it has to come after the two assignments above.
  refresh_slider_names();
  // A step test drives its motor: that slider waits until the test hands the motor back.
  connect(&m.var_manual_locked, &ObservableInt::written, this, [this](int locked) {
    for (int i = 0; i < 2; ++i) manual_[i].slider->setEnabled((locked & (1 << i)) == 0);
  });

  manual_buttons_ = new QWidget(card.body);
  auto* area = new QVBoxLayout(manual_buttons_);
  area->setContentsMargins(0, 4, 0, 0);
  auto* buttons = new QHBoxLayout();
  auto* center =
      host_.bindings().bind(new QPushButton(manual_buttons_), QStringLiteral("btn_center_512"));
  auto* to_fb =
      host_.bindings().bind(new QPushButton(manual_buttons_), QStringLiteral("btn_set_feedback"));
  attach_tip(center, host_, QStringLiteral("tt_manual_center"));
  attach_tip(to_fb, host_, QStringLiteral("tt_manual_set_feedback"));
  connect(center, &QPushButton::clicked, this, [this] { board_.modes().manual_center(); });
  connect(to_fb, &QPushButton::clicked, this, [this] { board_.modes().manual_set_to_feedback(); });
  buttons->addWidget(center);
  buttons->addSpacing(6);
  buttons->addWidget(to_fb);
  buttons->addStretch(1);
  area->addLayout(buttons);
  manual_tip_ =
      host_.bindings().bind(muted_label({}, manual_buttons_), QStringLiteral("tip_manual_rate"));
  manual_tip_->setWordWrap(true);
  area->addWidget(manual_tip_);
  v->addWidget(manual_buttons_);
  // Starts hidden, like the generator frame and the UDP line; show_mode reveals what the current
  // mode needs.
  manual_frame_->hide();
  return manual_frame_;
}

QWidget* ModeCard::build_generator_frame() {
  // Plain labelled frame, titled by the generator mode shown (see show_mode).
  generator_frame_ = new QGroupBox(mode_panel_);
  generator_frame_->setObjectName(QStringLiteral("generator_frame"));
  auto* v = new QVBoxLayout(generator_frame_);
  v->addLayout(build_generator_grid());

  // One above the other: side by side, the longer translations would widen the column.
  auto* buttons = new QVBoxLayout();
  buttons->setSpacing(6);
  auto* centers = host_.bindings().bind(new QPushButton(generator_frame_),
                                        QStringLiteral("btn_sine_set_centers"));
  auto* stop =
      host_.bindings().bind(new QPushButton(generator_frame_), QStringLiteral("btn_sine_stop"));
  attach_tip(centers, host_, QStringLiteral("tt_sine_set_centers"));
  attach_tip(stop, host_, QStringLiteral("tt_sine_stop"));
  connect(centers, &QPushButton::clicked, this,
          [this] { board_.modes().sine_set_centers_to_feedback(); });
  connect(stop, &QPushButton::clicked, this, [this] { board_.modes().stop_to_monitor(); });
  // Stop first: on a laptop screen it is the one that must be in sight without scrolling.
  buttons->addWidget(stop, 0, Qt::AlignLeft);
  buttons->addWidget(centers, 0, Qt::AlignLeft);
  v->addLayout(buttons);
  auto* note =
      host_.bindings().bind(muted_label({}, generator_frame_), QStringLiteral("gen_safety_note"));
  note->setWordWrap(true);
  note->setMaximumWidth(520);
  v->addWidget(note);
  generator_frame_->hide();
  return generator_frame_;
}

QGridLayout* ModeCard::build_generator_grid() {
  auto* grid = new QGridLayout();
  grid->setColumnStretch(1, 1);
  grid->setHorizontalSpacing(10);
  ModeSettings& m = board_.mode_settings();
  // Each label names its control for a screen reader too, in the same language.
  auto label = [&](int row, const char* key, QWidget* control) {
    grid->addWidget(host_.bindings().bind(new QLabel(generator_frame_), QLatin1String(key)), row,
                    0);
    // The binding hands the widget back as a QObject; the cast holds because control is a QWidget.
    host_.bindings().add(control, QLatin1String(key), QString(), [](QObject* w, const QString& t) {
      static_cast<QWidget*>(w)->setAccessibleName(t);
    });
  };
  auto entry = [&](int row, const char* key, ObservableText& value) {
    auto* e = new QLineEdit(generator_frame_);
    e->setFixedWidth(char_width(e, 10) + 14);
    label(row, key, e);
    bind_entry(e, value);
    grid->addWidget(e, row, 1, Qt::AlignLeft);
  };
  auto range = [&](int row, const char* key, ObservableInt& value) {
    auto* cell = new QHBoxLayout();
    QSlider* s = bound_slider(value, 100, generator_frame_);
    label(row, key, s);
    auto* percent = new QLabel(generator_frame_);
    percent->setFixedWidth(char_width(percent, 5));
    // Captures the label pointer by value, because the connection below keeps a copy of this
    // lambda long after the builder has returned.
    auto show = [percent](int p) { percent->setText(QString::number(p) + QLatin1Char('%')); };
    // The written signal covers later changes only, so the starting percentage is filled in by
    // hand.
    show(value.get());
    connect(&value, &ObservableInt::written, percent, show);
    cell->addWidget(s, 1);
    cell->addWidget(percent);
    grid->addLayout(cell, row, 1);
  };
  entry(0, "gen_freq", m.v_sine_freq_hz);
  entry(1, "gen_amp_m1", m.v_sine_amp1);
  entry(2, "gen_amp_m2", m.v_sine_amp2);
  range(3, "gen_range_m1", m.var_motion_range1);
  range(4, "gen_range_m2", m.var_motion_range2);
  auto* line = new QFrame(generator_frame_);
  line->setFrameShape(QFrame::HLine);
  // The separator takes grid row 5 across both columns, which is why the entries after it continue
  // at row 6.
  grid->addWidget(line, 5, 0, 1, 2);
  entry(6, "gen_center_m1", m.v_sine_center1);
  entry(7, "gen_center_m2", m.v_sine_center2);
  entry(8, "gen_phase_m2", m.v_sine_phase2_deg);
  return grid;
}

// Runs for each mode_shown signal and sets every visibility afresh from the code, so nothing
// depends on the mode shown before. With "udp" both frames are hidden and the status line appears;
// a code that is none of these leaves just the description.
void ModeCard::show_mode(const QString& code) {
  manual_frame_->setVisible(code == QLatin1String("manual"));
  generator_frame_->setVisible(is_generator_code(code));
  if (is_generator_code(code))
    generator_frame_->setTitle(host_.translate(QStringLiteral("gen_title_") + code));
  udp_status_->setVisible(code == QLatin1String("udp"));
  description_->setText(host_.translate(MotionModes::description_key(code)));
  // Must follow the setVisible call above, because the refresh returns early while the status line
  // is hidden.
  refresh_udp_status();
}

// The core keeps the figures; this only shows them, a problem in the warning colour.
void ModeCard::refresh_udp_status() {
  // isHidden() tells whether the label itself was hidden, not whether it can be seen now, so the
  // text is also kept current while the card sits on a tab in the background.
  if (udp_status_->isHidden()) return;
  const UdpStatus status = board_.udp().status();
  set_style_property(udp_status_, theme::kRoleProperty,
                     status.problem ? QStringLiteral("warning") : QStringLiteral("muted"));
  set_label_text(udp_status_, udp_status_lines(status, board_.language()).join(QLatin1Char('\n')));
}

// "Motor 1 target": the row's label without its colon, in the current language.
void ModeCard::refresh_slider_names() {
  for (const ManualRow& r : manual_) {
    // Trimmed before the colon is looked for, otherwise a blank after it would keep it in the
    // name.
    QString name = host_.translate(r.label_key).trimmed();
    if (name.endsWith(u':')) name.chop(1);
    r.slider->setAccessibleName(name);
  }
}

void ModeCard::apply_language() {
  refresh_slider_names();
  best_effort(lcUi(), "refreshing the mode list after a language change", [&] {
    board_.modes().refresh_mode_combo();
    // Finds the entry by the text in var_mode, so that text has to be in the new language by now;
    // otherwise the list would fall back to its first entry.
    rebuild_combo();
    // The description and the generator title are translated inside show_mode and are not
    // bindings, so they change language when the mode is shown again.
    board_.modes().on_mode_changed(true);
  });
}

void ModeCard::refresh_manual_labels() {
  const ModeSettings& m = board_.mode_settings();
  manual_[0].value->setText(QString::number(m.var_manual_t1.get()));
  manual_[1].value->setText(QString::number(m.var_manual_t2.get()));
  refresh_feedback_labels();
}

void ModeCard::refresh_feedback_labels() {
  // Read afresh with load() on each call and not cached, so the label lags the board by about one
  // timer period at most while the timer runs on time.
  manual_[0].feedback->setText(QStringLiteral("fb ") + QString::number(board_.m1.feedback.load()));
  manual_[1].feedback->setText(QStringLiteral("fb ") + QString::number(board_.m2.feedback.load()));
}

void ModeCard::wrap_manual_tip() {
  // Leaves 16 pixels free beside the text but does not go below 220: a width of 300 gives 284,
  // while 200 would give 184 and is raised to 220.
  manual_tip_->setMaximumWidth(std::max(220, manual_buttons_->width() - 16));
}

void ModeCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The limit is a fixed number of pixels, so it has to be worked out again whenever the card's
  // size changes.
  wrap_manual_tip();
}

}  // namespace velmarin
