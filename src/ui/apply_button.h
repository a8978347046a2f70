#pragma once

#include <QPushButton>
#include <functional>

namespace velmarin {

// The board's Apply button. It has no ordinary click action: every way of pressing it (left mouse
// button, Return, Enter or Space while it has the focus, an assistive technology's press action,
// a programmatic click) reports `activated` with whether SHIFT was held at that moment. Presses
// arrive also while the button is disabled, so that a blocked apply can say why; the disabled
// look and the focus rules stay Qt's. UI thread only.
class ApplyButton : public QPushButton {
  Q_OBJECT
 public:
  explicit ApplyButton(QWidget* parent = nullptr);

  // The press of an assistive technology or automation: SHIFT is read from the keyboard now.
  void press_from_outside();

  // What assistive technology reads as the button's description (the hover text: why applying
  // is blocked or what it will send), asked for whenever it is read.
  void set_description(std::function<QString()> describe) { describe_ = std::move(describe); }
  QString description() const { return describe_ ? describe_() : QString(); }

 signals:
  void activated(bool shift_held);

 protected:
  bool event(QEvent* event) override;

 private:
  std::function<QString()> describe_;
};

}  // namespace velmarin
