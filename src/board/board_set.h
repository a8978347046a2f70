#pragma once

#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

#include "board/board_controller.h"
#include "i18n/language.h"

namespace velmarin {

// The three boards of the main window, "Board 1" to "Board 3" in tab order, and the logic that
// looks across them. Owns the controllers and the user-interface language they translate with.
// UI thread only.
class BoardSet : public QObject {
  Q_OBJECT
 public:
  static constexpr int kBoardCount = 3;

  // `prompter` answers every board's questions; it must outlive the set.
  BoardSet(Prompter* prompter, const QString& initial_language, QObject* parent = nullptr,
           WorkerTiming timing = WorkerTiming::real());
  ~BoardSet() override;

  int size() const { return static_cast<int>(boards_.size()); }
  BoardController& board(int index) { return *boards_.at(index); }
  // Tab position of a board, or -1 when it is not one of ours.
  int index_of(const BoardController* board) const;

  LanguageState& language() { return language_; }
  QString translate(const QString& key, std::optional<QString> default_text = std::nullopt) const {
    return language_.tr(key, std::move(default_text));
  }

  // Names of the other boards, in tab order, whose apply state is READY_SAFE or READY_RISKY.
  QStringList any_other_panels_pending(const BoardController* current) const;

  // The other board (tab order) that is connected to `port` or trying to open it; empty when none.
  QString port_holder(const BoardController* asking, const QString& port) const;

  // Stop all: every board that sends targets is held where its motors stand and set to Monitor.
  // One line per board that was stopped; failures do not stop the rest.
  QStringList stop_all();
  // The UDP inputs the boards share (one listener per address and port).
  UdpInputs& udp_inputs() { return *udp_inputs_; }

  // Disconnects every board in tab order (stopping its worker); failures do not stop the rest.
  void shutdown();

 private:
  LanguageState language_;
  // Before the boards: they leave it when they go, and it is joined after them.
  std::unique_ptr<UdpInputs> udp_inputs_;
  std::vector<std::unique_ptr<BoardController>> boards_;
};

}  // namespace velmarin
