#pragma once

#include <QObject>
#include <QString>

namespace velmarin {

// A text value that tells its observers about every write, also when the new text equals the
// old one: change tracking counts a rewrite of the same text (a commit on focus-out) as an edit.
// Lives on the UI thread; observers connect to `written` (direct connections, so they run inside
// the write that triggers them).
class ObservableText : public QObject {
  Q_OBJECT
 public:
  explicit ObservableText(QString initial = {}, QObject* parent = nullptr)
      : QObject(parent), value_(std::move(initial)) {}

  const QString& get() const { return value_; }
  void set(const QString& text) {
    value_ = text;
    emit written(value_);
  }

 signals:
  void written(const QString& text);

 private:
  QString value_;
};

}  // namespace velmarin
