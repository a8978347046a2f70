#include "ui/tuning_card.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "board/board_controller.h"
#include "i18n/strings.h"
#include "ui/panel_host.h"
#include "ui/scroll_host.h"
#include "ui/text_bindings.h"
#include "ui/theme.h"
#include "ui/tooltip.h"
#include "ui/widgets.h"

namespace velmarin {

namespace {

// Finishes an entry when it loses the focus (also when nothing was typed: a rewrite of the same
// text still counts as an edit), and steps it with the Up and Down keys like ▶ and ◀.
class EntryKeys : public QObject {
 public:
  EntryKeys(QLineEdit* entry, std::function<void()> commit, std::function<void(int)> step)
      : QObject(entry), commit_(std::move(commit)), step_(std::move(step)) {
    entry->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::FocusOut) commit_();
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down) return false;
    step_(key == Qt::Key_Up ? +1 : -1);
    return true;
  }

 private:
  std::function<void()> commit_;
  std::function<void(int)> step_;
};

// The two header buttons of a motor column: side by side while the column is wide enough, else
// one above the other, so that a narrow window still shows both whole. The width it asks for is
// the same either way; were it not, the grid's column widths and the arrangement could chase
// each other.
class ButtonPair : public QWidget {
 public:
  ButtonPair(QPushButton* first, QPushButton* second, QWidget* parent)
      : QWidget(parent), first_(first), second_(second) {
    layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(6);
    layout_->addStretch(1);
    layout_->addWidget(first, 0, Qt::AlignCenter);
    layout_->addWidget(second, 0, Qt::AlignCenter);
    layout_->addStretch(1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override { return {narrow_width(), layout_->sizeHint().height()}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    const int wide = first_->sizeHint().width() + layout_->spacing() + second_->sizeHint().width();
    const auto direction = width() >= wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (direction == layout_->direction()) return;
    layout_->setDirection(direction);
    updateGeometry();  // the height changed
  }

 private:
  int narrow_width() const {
    return std::max(first_->sizeHint().width(), second_->sizeHint().width());
  }
  QPushButton* first_;
  QPushButton* second_;
  QBoxLayout* layout_ = nullptr;
};

QPushButton* cell_button(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setProperty(theme::kRoleProperty, QStringLiteral("cell"));
  b->setFocusPolicy(Qt::NoFocus);
  const int w = b->fontMetrics().horizontalAdvance(QStringLiteral("MM")) + 10;
  b->setFixedWidth(w);
  return b;
}

}  // namespace

TuningCard::TuningCard(BoardController& board, PanelHost& host, QWidget* parent)
    : QGroupBox(parent), board_(board), host_(host) {
  setProperty(theme::kRoleProperty, QStringLiteral("cardBox"));
  refresh_caption();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(10, 10, 10, 10);
  outer->setSpacing(8);

  step_label_ = host_.bindings().bind(new QLabel(this), QStringLiteral("lbl_step"));
  step_ = new QComboBox(this);
  step_->addItems(TuningEditor::kStepChoices);
  step_->setCurrentText(board_.tuning().var_tune_step.get());
  step_->setMinimumContentsLength(5);
  step_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  step_->setAccessibleName(QStringLiteral("Arrow step multiplier"));
  connect(step_, &QComboBox::currentTextChanged, this,
          [this](const QString& t) { board_.tuning().var_tune_step.set(t); });
  connect(&board_.tuning().var_tune_step, &ObservableText::written, step_,
          [this](const QString& t) {
            if (step_->currentText() != t) step_->setCurrentText(t);
          });
  attach_tip(step_label_, host_, QStringLiteral("tt_step_multiplier"));
  attach_tip(step_, host_, QStringLiteral("tt_step_multiplier"));

  scroll_ = new ScrollHost(build_grid(), this);
  scroll_->set_horizontal_scrolling(true);  // small screens: the grid's rest stays reachable
  scroll_->take_wheel_from(step_);
  outer->addWidget(scroll_, 1);

  connect(&board_.changes(), &ChangeTracker::pending_updated, this, &TuningCard::update_pending);
  update_pending();
  refresh_accessible_names();
  QSet<ObservableText*> fields;
  for (const Cell& c : cells_) fields.insert(c.field);
  for (ObservableText* f : fields) {
    connect(f, &ObservableText::written, this, &TuningCard::update_invalid);
  }
  connect(&board_.tuning(), &TuningEditor::notes_changed, this, &TuningCard::update_invalid);
  update_invalid();
}

TuningCard::~TuningCard() {
  for (QObject* filter : entry_filters_) delete filter;
}

void TuningCard::wheelEvent(QWheelEvent* event) {
  // Over the caption or the step bar the wheel means the grid below.
  scroll_->scroll_by_wheel(*event);
  event->accept();
}

void TuningCard::update_invalid() {
  invalid_ = invalid_fields(board_.params(), board_.language());
  for (const Cell& c : cells_) {
    set_style_property(c.entry, theme::kInvalidProperty, invalid_.contains(c.field));
    // Assistive technology hears the reason too; the hover tooltip asks hint_for when it shows.
    const QString hint = hint_for(c.field);
    if (c.entry->accessibleDescription() != hint) c.entry->setAccessibleDescription(hint);
  }
}

QString TuningCard::hint_for(const ObservableText* field) const {
  const QString problem = invalid_.value(field);
  return problem.isEmpty() ? board_.tuning().entry_note(*field) : problem;
}

QString TuningCard::invalid_reason(const QLineEdit* entry) const {
  for (const Cell& c : cells_) {
    if (c.entry == entry) return invalid_.value(c.field);
  }
  return {};
}

QString TuningCard::entry_hint(const QLineEdit* entry) const {
  for (const Cell& c : cells_) {
    if (c.entry == entry) return hint_for(c.field);
  }
  return {};
}

void TuningCard::commit(const Cell& cell) {
  if (!cell.mirror) board_.tuning().tune_commit(*cell.field, tune_spec(cell.spec));
}

void TuningCard::finish_focused_entry() {
  for (const Cell& c : cells_) {
    if (c.entry->hasFocus()) commit(c);
  }
}

void TuningCard::refresh_caption() {
  const QString caption = board_.apply().caption();
  if (title() != caption) setTitle(caption);
}

void TuningCard::refresh_accessible_names() {
  for (const Cell& c : cells_) {
    const auto name = [&](const char* key) {
      return fill(
          host_.translate(QLatin1String(key)),
          {{QStringLiteral("param"), c.param}, {QStringLiteral("n"), QString::number(c.motor)}});
    };
    c.entry->setAccessibleName(name("a11y_param"));
    c.dec->setAccessibleName(name("a11y_decrease"));
    c.reset->setAccessibleName(name("a11y_restore"));
    c.inc->setAccessibleName(name("a11y_increase"));
  }
  update_invalid();  // the descriptions say why a value is invalid, in the same language
}

QWidget* TuningCard::build_grid() {
  static const Row kRows[] = {
      {"Fpwm (kHz, 1\u201350)", "fpwm_khz", "fpwm_khz", "fpwm_khz", "tt_fpwm"},
      {"Fpid (1\u201310)", "fpid_div", "fpid_div", "fpid_div", "tt_fpid_div"},
      {"Kp (0\u201365535)", "kp1", "kp2", "kp", "tt_kp"},
      {"Ki (0\u201365535)", "ki1", "ki2", "ki", "tt_ki"},
      {"Kd (0\u201365535)", "kd1", "kd2", "kd", "tt_kd"},
      {"Ks (0\u201365535)", "ks1", "ks2", "ks", "tt_ks"},
      {"PWM min (0\u2013255)", "pwmmin1", "pwmmin2", "pwm_min", "tt_pwm_min"},
      {"PWM max (0\u2013255)", "pwmmax1", "pwmmax2", "pwm_max", "tt_pwm_max"},
      {"PWM rev (0\u2013255)", "pwmrev1", "pwmrev2", "pwm_rev", "tt_pwm_rev"},
      {"Max Limits (0\u2013255)", "lim1", "lim2", "limits", "tt_limits"},
      {"Clip Input (0\u2013255)", "clip1", "clip2", "clip", "tt_clip"},
      {"Deadzone (0\u2013255)", "dead1", "dead2", "deadzone", "tt_deadzone"},
  };
  auto* grid_widget = new QWidget();
  auto* grid = new QGridLayout(grid_widget);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(0);
  grid->setVerticalSpacing(2);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  // The step multiplier stands left of the motors' headers, in room the grid has anyway, so the
  // card needs no row of its own for it.
  auto* step_box = new QVBoxLayout();
  step_box->setSpacing(2);
  step_box->addStretch(1);
  step_box->addWidget(step_label_);
  step_box->addWidget(step_, 0, Qt::AlignLeft);
  step_box->setContentsMargins(0, 0, 12, 6);
  grid->addLayout(step_box, 0, 0);
  grid->addWidget(build_motor_header(1), 0, 1);
  grid->addWidget(build_motor_header(2), 0, 3);
  grid->addWidget(host_.bindings().bind(new QLabel(grid_widget), QStringLiteral("hdr_param")), 1,
                  0);

  auto* line = new QFrame(grid_widget);
  line->setProperty(theme::kRoleProperty, QStringLiteral("vline"));
  line->setFixedWidth(1);
  grid->addWidget(line, 0, 2, 14, 1, Qt::AlignHCenter);
  grid->setColumnMinimumWidth(2, 21);

  int r = 2;
  for (const Row& row : kRows) {
    auto* label = new QLabel(QString::fromUtf8(row.label), grid_widget);
    label->setContentsMargins(0, 2, 12, 2);
    const QString tip_key = QLatin1String(row.tooltip);
    attach_tip(label, host_, tip_key);
    grid->addWidget(label, r, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(build_cell(row, 1), r, 1);
    grid->addWidget(build_cell(row, 2), r, 3);
    ++r;
  }
  return grid_widget;
}

QWidget* TuningCard::build_motor_header(int motor) {
  auto* box = new QWidget();
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 6);
  v->setSpacing(4);
  const QString m = QString::number(motor);
  auto* title = host_.bindings().bind(new QLabel(box), QStringLiteral("hdr_motor") + m);
  QFont f = title->font();
  f.setBold(true);
  f.setPointSize(std::max(10, f.pointSize() + 2));
  title->setFont(f);
  title->setAlignment(Qt::AlignHCenter);
  v->addWidget(title);
  auto* reset = host_.bindings().bind(new QPushButton(box), QStringLiteral("btn_tune_reset_m") + m);
  auto* restore =
      host_.bindings().bind(new QPushButton(box), QStringLiteral("btn_tune_restore_m") + m);
  for (QPushButton* b : {reset, restore}) {
    b->setProperty(theme::kRoleProperty, QStringLiteral("small"));
    b->setFont(theme::base_font(9));
  }
  connect(reset, &QPushButton::clicked, this,
          [this, motor] { board_.tuning().tune_reset_motor(motor); });
  connect(restore, &QPushButton::clicked, this, [this, motor] { board_.restore_motor(motor); });
  attach_tip(reset, host_, QStringLiteral("tt_tune_reset_motor"));
  attach_tip(restore, host_, QStringLiteral("tt_tune_restore_motor"));
  v->addWidget(new ButtonPair(reset, restore, box));
  return box;
}

QWidget* TuningCard::build_cell(const Row& row, int motor) {
  const QString key = QLatin1String(motor == 1 ? row.key1 : row.key2);
  ParamFields& p = board_.params();
  // Motor 2's divider cell shows the mirror of the board's one divider; every other key names
  // its one field.
  const bool mirror = key == QLatin1String("fpid_div") && motor == 2;
  ObservableText* field = mirror ? &p.v_div2 : p.field(key);
  const TuneSpec& spec = tune_spec(QLatin1String(row.spec));

  auto* frame = new QWidget();
  auto* h = new QHBoxLayout(frame);
  h->setContentsMargins(0, 0, motor == 1 ? 18 : 0, 0);  // room before the motors' separator
  h->setSpacing(2);
  Cell cell;
  cell.key = key;
  cell.field = field;
  cell.spec = spec.key;
  cell.mirror = mirror;
  cell.dec = cell_button(QStringLiteral("\u25C0"), frame);
  cell.entry = new QLineEdit(frame);
  // Ten digits wide where there is room; on a small screen it may shrink to what the widest
  // value (65535) needs, before the grid starts to scroll sideways.
  const QFontMetrics digits = cell.entry->fontMetrics();
  cell.entry->setMinimumWidth(digits.horizontalAdvance(QStringLiteral("000000")) + 14);
  const QString label = QString::fromUtf8(row.label);
  cell.param = label.left(label.indexOf(QStringLiteral(" (")));
  cell.motor = motor;
  cell.reset = cell_button(QStringLiteral("\u27F2"), frame);
  cell.reset->setVisible(false);
  cell.inc = cell_button(QStringLiteral("\u25B6"), frame);
  h->addWidget(cell.dec);
  h->addWidget(cell.entry, 1);
  h->addWidget(cell.reset);
  h->addWidget(cell.inc);
  // The cell's narrowest form counts ⟲ as shown, so the grid's minimum width (and with it the
  // sideways scroll range) does not jump when an edit makes the button appear.
  const QMargins m = h->contentsMargins();
  frame->setMinimumWidth(m.left() + m.right() + cell.dec->minimumWidth() +
                         cell.reset->minimumWidth() + cell.inc->minimumWidth() +
                         cell.entry->minimumWidth() + 3 * h->spacing());

  bind_entry(cell.entry, *field);
  if (mirror) {
    // The board has one divider, edited in motor 1's column.
    cell.entry->setReadOnly(true);
    cell.dec->setEnabled(false);
    cell.inc->setEnabled(false);
  } else {
    auto commit = [this, field, spec] { board_.tuning().tune_commit(*field, spec); };
    auto step = [this, field, spec](int direction) {
      board_.tuning().tune_nudge(*field, spec, direction);
    };
    connect(cell.entry, &QLineEdit::returnPressed, this, commit);
    entry_filters_.push_back(new EntryKeys(cell.entry, commit, step));
    connect(cell.dec, &QPushButton::clicked, this, [step] { step(-1); });
    connect(cell.inc, &QPushButton::clicked, this, [step] { step(+1); });
    connect(cell.reset, &QPushButton::clicked, this,
            [this, key, field] { board_.tuning().reset_to_baseline(key, *field); });
  }

  const QString tip_key = QLatin1String(row.tooltip);
  // While the text is not a valid value the tooltip says why instead; a value the editor had to
  // change says why above the row's text.
  Tooltip::attach(cell.entry, [this, tip_key, field] {
    const QString problem = invalid_.value(field);
    if (!problem.isEmpty()) return problem;
    const QString note = board_.tuning().entry_note(*field);
    const QString tip = host_.translate(tip_key);
    return note.isEmpty() ? tip : note + QStringLiteral("\n\n") + tip;
  });
  attach_tip(cell.dec, host_, QStringLiteral("tt_arrow_dec"));
  attach_tip(cell.inc, host_, QStringLiteral("tt_arrow_inc"));
  attach_tip(cell.reset, host_, QStringLiteral("tt_reset_param"));
  cells_.push_back(cell);
  cell_motor_.insert(cell.entry, motor);
  return frame;
}

const TuningCard::Cell* TuningCard::cell(const QString& key, int motor) const {
  for (const Cell& c : cells_) {
    if (c.key == key && cell_motor_.value(c.entry) == motor) return &c;
  }
  return nullptr;
}

void TuningCard::update_pending() {
  const ChangeTracker& changes = board_.changes();
  for (const Cell& c : cells_) {
    const bool pending = changes.has_baseline() && changes.is_pending(c.key);
    set_style_property(c.entry, theme::kPendingProperty, pending);
    const bool offer_reset = pending && !c.mirror;  // the mirror is reset in motor 1's column
    if (c.reset->isVisibleTo(c.reset->parentWidget()) != offer_reset) {
      c.reset->setVisible(offer_reset);
    }
  }
}

}  // namespace velmarin
