#include "ui/scroll_host.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QWheelEvent>
#include <cstdlib>

namespace velmarin {

namespace {

// Routes wheel events to the scroll host under the pointer, whatever widget they were sent to.
class WheelRouter : public QObject {
 public:
  static WheelRouter& instance() {
    static auto* router = new WheelRouter(qApp);
    return *router;
  }
  void add(ScrollHost* host) { hosts_.insert(host); }
  void remove(ScrollHost* host) { hosts_.remove(host); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Wheel || !watched->isWidgetType()) return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint global = wheel->globalPosition().toPoint();
    ScrollHost* best = nullptr;
    for (ScrollHost* host : hosts_) {
      QWidget* view = host->viewport();
      if (!view->isVisible()) continue;
      // A pop-up over the canvas (an open combo box list) keeps its own wheel.
      if (static_cast<QWidget*>(watched)->window() != view->window()) continue;
      const QRect area(view->mapToGlobal(QPoint(0, 0)), view->size());
      // The innermost host under the pointer wins (none nest today, but be precise).
      if (area.contains(global) && (!best || best->isAncestorOf(host))) best = host;
    }
    if (!best) return false;
    // A value the user picked keeps its wheel (see take_wheel_from), also inside the canvas.
    if (best->wheel_stays_with(static_cast<QWidget*>(watched))) return false;
    best->scroll_by_wheel(*wheel);
    return true;  // also a partial notch: it belongs to the canvas, not to the widget under it
  }

 private:
  explicit WheelRouter(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }
  QSet<ScrollHost*> hosts_;
};

}  // namespace

ScrollHost::ScrollHost(QWidget* content, QWidget* parent) : QScrollArea(parent), content_(content) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidget(content_);
  content_->installEventFilter(this);
  WheelRouter::instance().add(this);
}

ScrollHost::~ScrollHost() {
  WheelRouter::instance().remove(this);
  // A source inside the canvas dies after this object's members: it must not reach them.
  for (QWidget* source : wheel_sources_) disconnect(source, nullptr, this, nullptr);
}

void ScrollHost::scroll_units(int units) {
  const int unit = std::max(1, viewport()->height() / 10);
  verticalScrollBar()->setValue(verticalScrollBar()->value() + units * unit);
}

void ScrollHost::scroll_units_horizontally(int units) {
  const int unit = std::max(1, viewport()->width() / 10);
  horizontalScrollBar()->setValue(horizontalScrollBar()->value() + units * unit);
}

void ScrollHost::scroll_by_wheel(const QWheelEvent& wheel) {
  const QPoint delta = wheel.angleDelta();
  if (std::abs(delta.x()) > std::abs(delta.y())) {
    const int units = units_for_delta(delta.x());
    if (units != 0) scroll_units_horizontally(units);
    return;
  }
  const int units = units_for_delta(delta.y());
  if (units != 0) scroll_units(units);
}

void ScrollHost::set_horizontal_scrolling(bool on) {
  setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void ScrollHost::take_wheel_from(QWidget* widget) {
  // Without this a wheel over the widget would first give it the focus and then be its own.
  if (widget->focusPolicy() == Qt::WheelFocus) widget->setFocusPolicy(Qt::StrongFocus);
  widget->installEventFilter(this);
  wheel_sources_.append(widget);
  connect(widget, &QObject::destroyed, this, [this, widget] { wheel_sources_.removeAll(widget); });
}

QSize ScrollHost::sizeHint() const {
  if (content_ == nullptr) return QScrollArea::sizeHint();
  const int frame = 2 * frameWidth();
  const QSize content = content_->sizeHint();
  return {content.width() + frame, content.height() + frame};
}

void ScrollHost::update_scroll_bar() {
  if (content_ == nullptr) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return;
  }
  if (deciding_) return;  // showing the bar resizes the viewport, which asks again
  deciding_ = true;
  if (QLayout* layout = content_->layout()) layout->activate();
  // The content is never narrower than its minimum, even where the canvas is (sideways scroll).
  const QSize minimum = content_->minimumSizeHint();
  const int width = std::max(viewport()->width(), minimum.width());
  const int for_width = content_->heightForWidth(width);
  const int needed = for_width > 0 ? for_width : minimum.height();
  const bool show = needed - viewport()->height() > 2;
  // Without the bar its width stays free, so the content is as wide either way: content whose
  // height depends on its width (buttons that wrap) cannot make the bar come and go forever.
  setViewportMargins(0, 0, show ? 0 : verticalScrollBar()->sizeHint().width(), 0);
  setVerticalScrollBarPolicy(show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  deciding_ = false;
}

bool ScrollHost::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel && watched->isWidgetType() &&
      wheel_sources_.contains(static_cast<QWidget*>(watched)) &&
      !static_cast<QWidget*>(watched)->hasFocus()) {
    scroll_by_wheel(*static_cast<QWheelEvent*>(event));
    return true;
  }
  if (watched == content_ &&
      (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)) {
    update_scroll_bar();
  }
  return QScrollArea::eventFilter(watched, event);
}

void ScrollHost::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  update_scroll_bar();
}

}  // namespace velmarin
