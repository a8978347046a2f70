#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

#include <QLabel>
class QWidget;

namespace velmarin {

class PanelHost;

// A hover tooltip whose text is computed when it is about to show, so it follows language
// switches and state changes without being rebuilt. Shows 450 ms after the pointer enters the
// widget; hides when the pointer leaves or a mouse button is pressed on it. Works on disabled
// widgets too (the Apply button explains why it is disabled). Owned by its widget.
class Tooltip : public QObject {
  Q_OBJECT
 public:
  using TextFn = std::function<QString()>;
  static constexpr int kDelayMs = 450;

  Tooltip(QWidget* widget, TextFn text);
  ~Tooltip() override;

  // Attaches a tooltip looked up by string-table key whenever it shows.
  static Tooltip* attach(QWidget* widget, TextFn text);

  bool visible() const { return window_ != nullptr; }
  QLabel* window() const { return window_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void show_now();
  void hide();

  QWidget* widget_;
  TextFn text_;
  QTimer timer_;
  QPointer<QLabel> window_;
};

// A tooltip showing the string-table text of `key`, translated by `host` each time it shows.
Tooltip* attach_tip(QWidget* widget, const PanelHost& host, const QString& key);

}  // namespace velmarin
