#pragma once

#include <QObject>

namespace velmarin {

// A whole-number value (a slider position) that tells its observers about every write, also when
// the value is unchanged, like ObservableText. Lives on the UI thread; observers connect to
// `written` with direct connections.
class ObservableInt : public QObject {
  Q_OBJECT
 public:
  explicit ObservableInt(int initial = 0, QObject* parent = nullptr)
      : QObject(parent), value_(initial) {}

  int get() const { return value_; }
  void set(int value) {
    value_ = value;
    emit written(value_);
  }

 signals:
  void written(int value);

 private:
  int value_;
};

}  // namespace velmarin
