#pragma once

#include <QString>
#include <QVariant>

class QFrame;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace velmarin {

class ObservableText;

// A card of the left column: a bordered frame in the card colour with a bold title and a body.
struct Card {
  QFrame* frame = nullptr;
  QLabel* title = nullptr;
  QWidget* body = nullptr;
  QVBoxLayout* body_layout = nullptr;
};
Card make_card(QWidget* parent);

// A label in the muted text colour.
QLabel* muted_label(const QString& text, QWidget* parent);

// Two-way binding of an entry to an observable text. Only the user's own edits are written back,
// so the field never sees an echo of its own write.
void bind_entry(QLineEdit* entry, ObservableText& value);
// A label that shows an observable text.
void bind_label(QLabel* label, ObservableText& value);

// Sets a label's text and, where its accessible name is that text, tells assistive technology
// that the name changed (Qt does not, so a screen reader would go on reading the old text).
void set_label_text(QLabel* label, const QString& text);

// A status line that assistive technology can read: its accessible name is the text it shows
// (Qt's rule for a label without a fixed name) and `role` goes to the accessible description.
void status_line(QLabel* label, const QString& role);

// Sets a dynamic style property and re-polishes the widget so the style sheet follows.
void set_style_property(QWidget* widget, const char* name, const QVariant& value);

}  // namespace velmarin
