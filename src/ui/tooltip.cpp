/*
 * Shows a small label window near the pointer after it has rested on a widget. The event filter
 * starts the single-shot timer on entry; its timeout composes the text and opens the label, and
 * leaving, pressing or hiding the widget cancels both.
 */
#include "ui/tooltip.h"

#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QWidget>
#include <algorithm>

#include "common/best_effort.h"
#include "ui/panel_host.h"
#include "ui/theme.h"
#include "ui/ui_log.h"

namespace velmarin {

Tooltip::Tooltip(QWidget* widget, TextFn text)
    : QObject(widget), widget_(widget), text_(std::move(text)) {
  timer_.setSingleShot(true);
  timer_.setInterval(kDelayMs);
  connect(&timer_, &QTimer::timeout, this, &Tooltip::show_now);
  widget_->installEventFilter(this);
}

// The label has no parent that would delete it, so it is closed here.
Tooltip::~Tooltip() {
  hide();
}

Tooltip* Tooltip::attach(QWidget* widget, TextFn text) {
  return new Tooltip(widget, std::move(text));
}

// The host is captured by reference and must outlive the tooltip; the key is copied.
Tooltip* attach_tip(QWidget* widget, const PanelHost& host, const QString& key) {
  return Tooltip::attach(widget, [&host, key] { return host.translate(key); });
}

bool Tooltip::eventFilter(QObject* watched, QEvent* event) {
  if (watched == widget_) {
    switch (event->type()) {
      case QEvent::Enter:
        timer_.start();
        break;
      case QEvent::Leave:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::Hide:
        timer_.stop();
        hide();
        break;
      case QEvent::ToolTip:
        return true;  // this tooltip replaces the toolkit's own
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

void Tooltip::show_now() {
  QString text;
  if (!best_effort(lcUi(), "composing a tooltip", [&] { text = text_ ? text_() : QString(); })) {
    text.clear();
  }
  // An empty or failed text shows nothing, and an open label is not doubled.
  if (text.isEmpty() || window_) return;
  auto* label =
      new QLabel(text, nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  label->setAttribute(Qt::WA_DeleteOnClose);
  label->setAttribute(Qt::WA_ShowWithoutActivating);
  label->setProperty(theme::kRoleProperty, QStringLiteral("tooltip"));
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Lines wrap at 360 pixels; shorter texts keep their natural width.
  int natural = 0;
  for (const QString& line : text.split(u'\n')) {
    natural = std::max(natural, label->fontMetrics().horizontalAdvance(line));
  }
  label->setWordWrap(true);
  // The last terms make room for the sheet's 8-pixel padding and 1-pixel border on both sides: a
  // 100-pixel text gives 104 + 18 = 122, a 500-pixel one 360 + 18 = 378.
  label->setFixedWidth(std::min(natural + 4, 360) + 2 * 8 + 2);
  label->adjustSize();
  label->move(QCursor::pos() + QPoint(12, 18));
  label->show();
  window_ = label;
}

void Tooltip::hide() {
  if (window_) {
    window_->close();
    // Cleared at once, so the next show need not wait for the closed label's deletion.
    window_ = nullptr;
  }
}

}  // namespace velmarin
