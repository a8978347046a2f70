#include "ui/scroll_host.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QWheelEvent>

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
      const QRect area(view->mapToGlobal(QPoint(0, 0)), view->size());
      // The innermost host under the pointer wins (none nest today, but be precise).
      if (area.contains(global) && (!best || best->isAncestorOf(host))) best = host;
    }
    if (!best) return false;
    const int units = ScrollHost::units_for_delta(wheel->angleDelta().y());
    if (units != 0) best->scroll_units(units);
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
}

void ScrollHost::scroll_units(int units) {
  const int unit = std::max(1, viewport()->height() / 10);
  verticalScrollBar()->setValue(verticalScrollBar()->value() + units * unit);
}

void ScrollHost::update_scroll_bar() {
  if (content_ == nullptr) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return;
  }
  if (QLayout* layout = content_->layout()) layout->activate();
  const int needed = content_->heightForWidth(viewport()->width()) > 0
                         ? content_->heightForWidth(viewport()->width())
                         : content_->minimumSizeHint().height();
  const bool show = needed - viewport()->height() > 2;
  setVerticalScrollBarPolicy(show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

bool ScrollHost::eventFilter(QObject* watched, QEvent* event) {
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
