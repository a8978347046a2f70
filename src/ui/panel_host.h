#pragma once

#include <QString>

class QWidget;

namespace velmarin {

class AllBoardsIni;
class BoardSet;
class TextBindings;

// What a board panel needs from the main window that holds it: text bindings that follow the
// language, translation, the board set (for copying between boards), the all-boards INI profile
// (the profiles card's buttons), the window whose height decides the compact level, and when that
// window last moved or resized (monotonic seconds; charts wait for it to settle).
class PanelHost {
 public:
  virtual ~PanelHost() = default;
  virtual TextBindings& bindings() = 0;
  virtual QString translate(const QString& key) const = 0;
  virtual BoardSet& boards() = 0;
  virtual AllBoardsIni& profiles() = 0;
  virtual QWidget* host_window() = 0;
  virtual double last_geometry_change() const = 0;
};

}  // namespace velmarin
