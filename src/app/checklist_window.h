#pragma once

#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>

class QCheckBox;

namespace velmarin {

// One line of the tuning checklist: a group heading, or an item with a tick box.
struct ChecklistLine {
  bool item = false;  // "☐ …" in the text
  QString text;       // without the box
};

// The checklist's lines after its title line, empty lines dropped.
QList<ChecklistLine> checklist_lines(const QString& body);

// The tuning checklist as a window to work beside: not modal, so the main window stays usable
// while it is open, with a tick box per item. The ticks are kept in `ticked` (item numbers from
// 0), which the caller owns and which outlives the window, so they last for the session, also
// across a language switch (both languages list the same items in the same order).
class ChecklistWindow : public QDialog {
  Q_OBJECT
 public:
  ChecklistWindow(QWidget* parent, const QString& body, const QString& title,
                  const QString& close_text, QSet<int>& ticked);

  const QList<QCheckBox*>& boxes() const { return boxes_; }

 private:
  QWidget* build_list(const QString& body);
  void place_beside(QWidget* main_window);

  QSet<int>& ticked_;
  QList<QCheckBox*> boxes_;
};

}  // namespace velmarin
