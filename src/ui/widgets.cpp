/*
 * Builds small styled widgets and ties entries and labels to observable texts. A role or state is
 * stored as a dynamic property that the style sheet can match; it is set before first display for
 * cards and muted labels, and through set_style_property for later changes. Each binding copies
 * the current value first and then follows the written signal, with the object at the other end as
 * context, so a connection ends when either side is destroyed.
 */
#include "ui/widgets.h"

#include <QAccessible>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

#include "common/observable_text.h"
#include "ui/theme.h"

namespace velmarin {

Card make_card(QWidget* parent) {
  Card card;
  card.frame = new QFrame(parent);
  card.frame->setProperty(theme::kRoleProperty, QStringLiteral("card"));
  card.frame->setFrameShape(QFrame::NoFrame);
  auto* outer = new QVBoxLayout(card.frame);
  outer->setContentsMargins(14, 12, 14, 14);
  outer->setSpacing(10);
  card.title = new QLabel(card.frame);
  card.title->setFont(theme::section_font());
  card.title->setProperty(theme::kRoleProperty, QStringLiteral("cardTitle"));
  outer->addWidget(card.title);
  card.body = new QWidget(card.frame);
  card.body->setProperty(theme::kRoleProperty, QStringLiteral("cardBody"));
  card.body_layout = new QVBoxLayout(card.body);
  card.body_layout->setContentsMargins(0, 0, 0, 0);
  card.body_layout->setSpacing(6);
  outer->addWidget(card.body);
  return card;
}

QLabel* muted_label(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setProperty(theme::kRoleProperty, QStringLiteral("muted"));
  return label;
}

void bind_entry(QLineEdit* entry, ObservableText& value) {
  entry->setText(value.get());
  // setText does not emit textEdited, so the connection below cannot feed back into this one.
  QObject::connect(entry, &QLineEdit::textEdited, &value,
                   [&value](const QString& t) { value.set(t); });
  QObject::connect(&value, &ObservableText::written, entry, [entry](const QString& t) {
    // setText moves the cursor to the end, so without this test typing in the middle of a text
    // would throw the cursor out of place.
    if (entry->text() != t) entry->setText(t);
  });
}

void bind_label(QLabel* label, ObservableText& value) {
  label->setText(value.get());
  QObject::connect(&value, &ObservableText::written, label,
                   [label](const QString& t) { set_label_text(label, t); });
}

void set_label_text(QLabel* label, const QString& text) {
  if (label->text() == text) return;
  label->setText(text);
  if (label->accessibleName().isEmpty()) {
    QAccessibleEvent event(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
}

void status_line(QLabel* label, const QString& role) {
  label->setAccessibleName(QString());
  label->setAccessibleDescription(role);
}

void set_style_property(QWidget* widget, const char* name, const QVariant& value) {
  // An unchanged value returns early, which spares the restyling when a caller repeats the same
  // state.
  if (widget->property(name) == value) return;
  widget->setProperty(name, value);
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
}

}  // namespace velmarin
