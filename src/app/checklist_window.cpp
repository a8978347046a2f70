/*
 * Turns the checklist's plain text into a window of headings and tick boxes and places it beside
 * the main window. checklist_lines sorts the text into headings and items, and build_list makes a
 * widget for each. Ticks go straight into the caller's set under the item's number, so a window
 * opened later shows them again.
 */
#include "app/checklist_window.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmarin {

namespace {

// A line counts as an item only if it starts with the box and the space; both are cut off.
const QString kBox = QStringLiteral("\u2610 ");

}  // namespace

// For example, a title, an empty line, "A" and a boxed "b" give the heading "A" and the item "b".
QList<ChecklistLine> checklist_lines(const QString& body) {
  QList<ChecklistLine> out;
  const QStringList lines = body.split(u'\n');
  for (qsizetype i = 1; i < lines.size(); ++i) {  // line 0 is the title
    const QString line = lines[i].trimmed();
    if (line.isEmpty()) continue;
    if (line.startsWith(kBox)) {
      out.append({true, line.mid(kBox.size())});
    } else {
      out.append({false, line});
    }
  }
  return out;
}

ChecklistWindow::ChecklistWindow(QWidget* parent, const QString& body, const QString& title,
                                 const QString& close_text, QSet<int>& ticked)
    : QDialog(parent), ticked_(ticked) {
  // Closing deletes the window, so whoever keeps a pointer to it must notice that.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowTitle(title);
  setObjectName(QStringLiteral("help_tuning_checklist"));

  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(body.section(u'\n', 0, 0), this);
  QFont bold = heading->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() + 1);
  heading->setFont(bold);
  layout->addWidget(heading);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // The list is created without a parent; the scroll area takes ownership of it here.
  scroll->setWidget(build_list(body));
  layout->addWidget(scroll, 1);

  auto* close = new QPushButton(close_text, this);
  close->setObjectName(QStringLiteral("btn_close"));
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  layout->addWidget(close, 0, Qt::AlignHCenter);
  place_beside(parent);
}

QWidget* ChecklistWindow::build_list(const QString& body) {
  auto* list = new QWidget();
  auto* v = new QVBoxLayout(list);
  v->setContentsMargins(4, 0, 4, 0);
  v->setSpacing(4);
  // Counts items only, not headings. The number is the key in ticked_, so reordering the items
  // would move saved ticks to other ones.
  int item = 0;
  for (const ChecklistLine& line : checklist_lines(body)) {
    if (!line.item) {
      auto* group = new QLabel(line.text, list);
      QFont bold = group->font();
      bold.setBold(true);
      group->setFont(bold);
      if (v->count() > 0) v->addSpacing(8);
      v->addWidget(group);
      continue;
    }
    auto* box = new QCheckBox(line.text, list);
    box->setObjectName(QStringLiteral("checklist_item_%1").arg(item));
    // Set before the signal is connected, so restoring a tick does not write to the set.
    box->setChecked(ticked_.contains(item));
    connect(box, &QCheckBox::toggled, this, [this, item](bool on) {
      if (on) {
        ticked_.insert(item);
      } else {
        ticked_.remove(item);
      }
    });
    boxes_.append(box);
    v->addWidget(box);
    ++item;
  }
  v->addStretch(1);
  return list;
}

// Beside the main window where the screen has room for it, else over its right edge: the user
// ticks items while working in the main window, so it should cover as little of it as possible.
void ChecklistWindow::place_beside(QWidget* main_window) {
  const QScreen* screen = main_window ? main_window->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 720);
  const QSize size = QSize(680, 600).boundedTo(area.size());
  resize(size);
  if (!main_window) return;
  const QRect main = main_window->frameGeometry();
  int x = main.right() + 1;
  // With a screen 1920 wide and the main window ending at 1399, x starts at 1400; 1400 + 680
  // passes 1920, so x becomes 1240.
  if (x + size.width() > area.right() + 1) x = area.right() + 1 - size.width();
  // The inner max keeps the upper limit from falling below the lower one, which std::clamp
  // requires.
  const int y =
      std::clamp(main.top(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
  move(x, y);
}

}  // namespace velmarin
