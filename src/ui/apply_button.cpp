#include "ui/apply_button.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace velmarin {

namespace {

bool shift_in(Qt::KeyboardModifiers modifiers) {
  return modifiers.testFlag(Qt::ShiftModifier);
}

// Qt's own button interface refuses the press action on a disabled button; this one forwards it
// so that a screen reader user hears why applying is blocked, just as a mouse user reads it.
class ApplyButtonAccessible : public QAccessibleWidget {
 public:
  explicit ApplyButtonAccessible(ApplyButton* button)
      : QAccessibleWidget(button, QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    auto* button = static_cast<ApplyButton*>(widget());
    if (t == QAccessible::Name && button->accessibleName().isEmpty()) {
      return button->text().remove(QLatin1Char('&'));
    }
    if (t == QAccessible::Description && button->accessibleDescription().isEmpty()) {
      return button->description();
    }
    return QAccessibleWidget::text(t);
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    names.prepend(pressAction());
    return names;
  }

  void doAction(const QString& action) override {
    if (action == pressAction()) {
      static_cast<ApplyButton*>(widget())->press_from_outside();
      return;
    }
    QAccessibleWidget::doAction(action);
  }

  QStringList keyBindingsForAction(const QString& action) const override {
    if (action == pressAction()) return {QStringLiteral("Space"), QStringLiteral("Return")};
    return QAccessibleWidget::keyBindingsForAction(action);
  }
};

QAccessibleInterface* accessible_factory(const QString& class_name, QObject* object) {
  if (class_name == QLatin1String(ApplyButton::staticMetaObject.className())) {
    if (auto* button = qobject_cast<ApplyButton*>(object)) return new ApplyButtonAccessible(button);
  }
  return nullptr;
}

}  // namespace

ApplyButton::ApplyButton(QWidget* parent) : QPushButton(parent) {
  static const bool factory_installed = [] {
    QAccessible::installFactory(accessible_factory);
    return true;
  }();
  (void)factory_installed;
  // Programmatic clicks (QAbstractButton::click, animateClick) arrive here; presses of the
  // user's own hands never do, they are taken in event() below before the button acts on them.
  connect(this, &QAbstractButton::clicked, this, &ApplyButton::press_from_outside);
}

void ApplyButton::press_from_outside() {
  emit activated(shift_in(QGuiApplication::queryKeyboardModifiers()));
}

// Taken before QWidget::event, which drops mouse and key events of a disabled widget.
bool ApplyButton::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* press = static_cast<QMouseEvent*>(event);
      if (press->button() != Qt::LeftButton) break;
      // The second press of a double click is not a second apply.
      if (event->type() == QEvent::MouseButtonPress) emit activated(shift_in(press->modifiers()));
      return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      const int k = key->key();
      if (k != Qt::Key_Return && k != Qt::Key_Enter && k != Qt::Key_Space) break;
      if (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) break;
      // A held key repeats: one press is one apply.
      if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) {
        emit activated(shift_in(key->modifiers()));
      }
      return true;
    }
    default:
      break;
  }
  return QPushButton::event(event);
}

}  // namespace velmarin
