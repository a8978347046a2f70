/*
 * Keeps widget texts in the current language: adding a record stores the widget with its key and
 * setter and sets the text at once, and a refresh looks every live record up again.
 */
#include "ui/text_bindings.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <algorithm>

#include "common/best_effort.h"
#include "ui/ui_log.h"

namespace velmarin {

// The pointer argument only selects the overload; its value is unused. The cast back from QObject
// holds because bind() takes the setter from the widget's own type.
TextBindings::Setter TextBindings::setter_for(QLabel*) {
  return [](QObject* w, const QString& t) { static_cast<QLabel*>(w)->setText(t); };
}
TextBindings::Setter TextBindings::setter_for(QAbstractButton*) {
  return [](QObject* w, const QString& t) { static_cast<QAbstractButton*>(w)->setText(t); };
}
TextBindings::Setter TextBindings::setter_for(QGroupBox*) {
  return [](QObject* w, const QString& t) { static_cast<QGroupBox*>(w)->setTitle(t); };
}

void TextBindings::add(QObject* widget, const QString& key, const QString& default_text,
                       Setter setter) {
  records_.push_back({widget, key, default_text, std::move(setter)});
  apply(records_.back());
}

void TextBindings::apply(const Record& r) const {
  if (!r.widget) return;
  best_effort(lcUi(), "setting a translated text",
              [&] { r.setter(r.widget, lookup_(r.key, r.default_text)); });
}

void TextBindings::refresh() {
  records_.erase(
      std::remove_if(records_.begin(), records_.end(), [](const Record& r) { return !r.widget; }),
      records_.end());
  // Neither the lookup nor a setter may add records here: a growing vector would invalidate this
  // loop.
  for (const Record& r : records_) apply(r);
}

std::size_t TextBindings::size() const {
  return static_cast<std::size_t>(std::count_if(
      records_.begin(), records_.end(), [](const Record& r) { return !r.widget.isNull(); }));
}

}  // namespace velmarin
