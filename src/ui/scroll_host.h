#pragma once

#include <QList>
#include <QScrollArea>

class QWheelEvent;

namespace velmarin {

// A vertically scrolling canvas whose content always spans its width. The scroll bar is shown
// only while the content is taller than the canvas by more than 2 pixels. While the pointer is
// over the canvas, the mouse wheel scrolls it, whichever widget inside receives the wheel event
// (a combo box or entry under the pointer never takes the wheel): one notch (120) is a tenth of
// the visible height, partial notches scroll nothing. With horizontal scrolling on, content that
// cannot shrink to the canvas's width keeps its minimum width and a horizontal scroll bar reaches
// the rest; a sideways wheel moves it by tenths of the visible width.
class ScrollHost : public QScrollArea {
  Q_OBJECT
 public:
  explicit ScrollHost(QWidget* content, QWidget* parent = nullptr);
  ~ScrollHost() override;

  // Scroll units a wheel delta moves: -delta/120, truncated toward zero.
  static int units_for_delta(int delta) { return -delta / 120; }
  // Scrolls by `units` tenths of the visible height; positive moves the view down.
  void scroll_units(int units);
  // Scrolls by `units` tenths of the visible width; positive moves the view right.
  void scroll_units_horizontally(int units);
  // Applies one wheel event to this canvas, up and down or, for a sideways wheel, left and right.
  void scroll_by_wheel(const QWheelEvent& wheel);
  void set_horizontal_scrolling(bool on);
  // The wheel over `widget` (inside or outside the canvas) scrolls this canvas unless `widget` has
  // the keyboard focus: a value the user did not pick must not change under a passing wheel.
  void take_wheel_from(QWidget* widget);
  // Whether a wheel over `widget` is its own: a widget given to take_wheel_from that has the
  // keyboard focus.
  bool wheel_stays_with(const QWidget* widget) const {
    return wheel_sources_.contains(const_cast<QWidget*>(widget)) && widget->hasFocus();
  }
  void update_scroll_bar();
  // All of the content: a layout with room to spare gives the canvas enough to show it whole
  // (QScrollArea's own hint stops at 24 lines of text).
  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* content_;
  QList<QWidget*> wheel_sources_;
  bool deciding_ = false;
};

}  // namespace velmarin
