#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QAbstractButton;
class QGroupBox;
class QLabel;

namespace velmarin {

// Widget texts that follow the language: each record remembers its widget, the string-table key
// and how to set the text. A record ends with its widget (a closed window's widgets drop out).
// UI thread only.
class TextBindings {
 public:
  using Lookup = std::function<QString(const QString& key, const QString& default_text)>;
  using Setter = std::function<void(QObject* widget, const QString& text)>;

  explicit TextBindings(Lookup lookup) : lookup_(std::move(lookup)) {}

  // Registers the widget's text and sets it at once. Returns the widget.
  template <typename W>
  W* bind(W* widget, const QString& key, const QString& default_text = {}) {
    add(widget, key, default_text, setter_for(widget));
    return widget;
  }
  void add(QObject* widget, const QString& key, const QString& default_text, Setter setter);

  // Re-applies every live record in registration order; a failing one is skipped.
  void refresh();
  std::size_t size() const;  // live records

 private:
  struct Record {
    QPointer<QObject> widget;
    QString key;
    QString default_text;
    Setter setter;
  };
  static Setter setter_for(QLabel*);
  static Setter setter_for(QAbstractButton*);
  static Setter setter_for(QGroupBox*);
  void apply(const Record& r) const;

  Lookup lookup_;
  std::vector<Record> records_;
};

}  // namespace velmarin
