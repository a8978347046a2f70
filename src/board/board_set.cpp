/*
 * Creates a fixed number of board controllers and answers the questions that span them. Each
 * controller gets callbacks into the set, so it can learn which others are ready to send or hold a
 * port without knowing them. The boards share one UdpInputs, which the set owns and hands over as
 * a raw pointer.
 */
#include "board/board_set.h"

#include "board/board_log.h"
#include "common/best_effort.h"

namespace velmarin {

BoardSet::BoardSet(Prompter* prompter, const QString& initial_language, QObject* parent,
                   WorkerTiming timing)
    : QObject(parent),
      language_(initial_language),
      udp_inputs_(std::make_unique<UdpInputs>(MotionClock::real().monotonic)) {
  for (int i = 0; i < kBoardCount; ++i) {
    BoardEnvironment env;
    env.prompter = prompter;
    // Read at each call, so a board sees the language current at that moment.
    env.language = [this] { return language_.lang(); };
    env.other_boards_pending = [this](const BoardController* b) {
      return any_other_panels_pending(b);
    };
    env.worker_timing = timing;
    env.port_holder = [this](const BoardController* b, const QString& port) {
      return port_holder(b, port);
    };
    env.udp_inputs = udp_inputs_.get();
    boards_.push_back(
        std::make_unique<BoardController>(QStringLiteral("Board %1").arg(i + 1), env));
  }
}

BoardSet::~BoardSet() {
  shutdown();
}

int BoardSet::index_of(const BoardController* board) const {
  for (int i = 0; i < size(); ++i) {
    if (boards_[i].get() == board) return i;
  }
  return -1;
}

QStringList BoardSet::any_other_panels_pending(const BoardController* current) const {
  QStringList names;
  for (const auto& b : boards_) {
    if (b.get() == current) continue;
    const ApplyState s = b->apply().state();
    if (s == ApplyState::READY_SAFE || s == ApplyState::READY_RISKY) names << b->board_name();
  }
  return names;
}

QString BoardSet::port_holder(const BoardController* asking, const QString& port) const {
  for (const auto& b : boards_) {
    // A worker without a connection counts too, since that board may still be opening its port.
    if (b.get() == asking || !(b->connected() || b->has_worker())) continue;
    // Ignoring case makes "com7" and "COM7" the same port.
    if (b->connection_port().compare(port, Qt::CaseInsensitive) == 0) return b->board_name();
  }
  return {};
}

QStringList BoardSet::stop_all() {
  QStringList lines;
  for (auto& b : boards_) {
    // The other boards are still stopped.
    best_effort(lcBoard(), "stopping a board", [&] {
      const QString line = b->stop_and_hold();
      // A board that was already in Monitor returns empty text and adds no line.
      if (!line.isEmpty()) lines << line;
    });
  }
  return lines;
}

// The destructor runs this too, so it can run twice; boards with neither a connection nor a worker
// are skipped.
void BoardSet::shutdown() {
  for (auto& b : boards_) {
    // Every board is still handled.
    best_effort(lcBoard(), "disconnecting a board", [&] {
      if (b->connected() || b->has_worker()) b->disconnect();
    });
  }
}

}  // namespace velmarin
