#pragma once

#include <QObject>

namespace velmarin {

class BoardController;

// The operations that change the board itself: the full parameter send, the enable command and
// the EEPROM save. Parameter edits reach the board only through these and the safe send; nothing
// is sent while the user types. UI thread only.
class BoardCommands : public QObject {
  Q_OBJECT
 public:
  explicit BoardCommands(BoardController& board);

  // Sends the complete parameter set (16 frames). False when it stopped before sending anything:
  // no connection, or a value refused with a Validation message.
  bool apply_full();
  void enable_board();
  // Safe-applies pending safe changes, then tells the board to store its parameters.
  bool save_eeprom(bool show_popup = true);

 private:
  bool require_worker();
  void queue_full_set(const struct FullSet& values);

  BoardController& board_;
};

}  // namespace velmarin
