#pragma once

#include <QScrollArea>

namespace velmarin {

// A vertically scrolling canvas whose content always spans its width. The scroll bar is shown
// only while the content is taller than the canvas by more than 2 pixels. While the pointer is
// over the canvas, the mouse wheel scrolls it, whichever widget inside receives the wheel event
// (a combo box or entry under the pointer never takes the wheel): one notch (120) is a tenth of
// the visible height, partial notches scroll nothing.
class ScrollHost : public QScrollArea {
  Q_OBJECT
 public:
  explicit ScrollHost(QWidget* content, QWidget* parent = nullptr);
  ~ScrollHost() override;

  // Scroll units a wheel delta moves: -delta/120, truncated toward zero.
  static int units_for_delta(int delta) { return -delta / 120; }
  // Scrolls by `units` tenths of the visible height; positive moves the view down.
  void scroll_units(int units);
  void update_scroll_bar();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* content_;
};

}  // namespace velmarin
