#pragma once

#include <QTimer>
#include <vector>

#include "board/board_controller.h"
#include "link/frame.h"

namespace velmarin::test {

// The panel's user-interface tick, which copies the Mode card into the snapshot every 80 ms.
class UiTicker {
 public:
  explicit UiTicker(BoardController& board) {
    timer_.setInterval(80);
    QObject::connect(&timer_, &QTimer::timeout,
                     [&board] { board.modes().sync_motion_state_from_ui(); });
    timer_.start();
  }

 private:
  QTimer timer_;
};

// The motor targets ('A', 'B') among `frames`, from position `from` on.
inline std::vector<Frame> targets(const std::vector<Frame>& frames, std::size_t from = 0) {
  std::vector<Frame> out;
  for (std::size_t i = from; i < frames.size(); ++i) {
    if (frames[i].id == 'A' || frames[i].id == 'B') out.push_back(frames[i]);
  }
  return out;
}

inline int word(const Frame& f) {
  return f.v1 * 256 + f.v2;
}

}  // namespace velmarin::test
