#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "motion/motion_snapshot.h"
#include "motion/udp_config.h"
#include "motion/udp_listener.h"
#include "motion/udp_status.h"

namespace velmarin {

// The UDP inputs of all boards: one listener per address and port, shared by every board whose
// configuration names it, and the configuration file read through one cache. Owned by the board
// set (a board controller made on its own owns one of its own); its listeners live until the
// program closes and are joined by `shutdown`. Called from the UI thread; the listeners call into
// the boards from their threads.
class UdpInputs {
 public:
  explicit UdpInputs(std::function<double()> monotonic);
  ~UdpInputs();
  UdpInputs(const UdpInputs&) = delete;
  UdpInputs& operator=(const UdpInputs&) = delete;

  struct Board {
    int number = 1;
    MotionShared* shared = nullptr;
    std::function<void()> wake;  // a fresh pair is waiting for the board's motion loop
  };
  // Starts the board's input as the configuration says, unless it already receives from a
  // listener that runs. A board that starts afresh loses the targets it held. Returns why the
  // input stays off for it.
  std::optional<UdpReason> start(const Board& board);
  // The board receives no more; once this returns no listener calls into it.
  void leave(int board);
  // Stops and joins every listener (at most `wait_s` each). Nothing starts afterwards.
  void shutdown(double wait_s = 0.6);

  UdpStatus status(int board);
  // The time-out text and whether the input is on for `board`, for the snapshot copy.
  std::pair<QString, bool> settings(int board);
  bool running(int board) const;
  bool bound(int board) const;
  std::uint64_t accepted(int board) const;
  UdpConfigSource& config() { return config_; }

 private:
  struct Entry {
    std::shared_ptr<UdpListener> listener;
    std::shared_ptr<UdpSubscriber> subscriber;
  };
  std::shared_ptr<UdpListener> listener_for(const UdpEndpoint& endpoint);  // under mutex_
  const Entry* entry(int board) const;                                     // under mutex_

  const std::function<double()> monotonic_;
  UdpConfigSource config_;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<UdpListener>> listeners_;
  std::map<int, Entry> boards_;
  bool shut_down_ = false;
};

// One board's handle on the shared inputs, owned by its controller: starts its input when the
// mode asks for it and leaves on destruction, before the motion state it writes into goes away.
class UdpBoardInput {
 public:
  // `log` takes one line (English) for the board's log when a start request leaves the input off.
  UdpBoardInput(UdpInputs& inputs, int board, MotionShared& shared, std::function<void()> wake,
                std::function<void(const QString&)> log);
  ~UdpBoardInput();
  UdpBoardInput(const UdpBoardInput&) = delete;
  UdpBoardInput& operator=(const UdpBoardInput&) = delete;

  void udp_start_listener();
  // The board stops receiving; the listener serves the other boards until the program closes.
  void udp_shutdown_listener() { inputs_.leave(board_); }

  std::pair<QString, bool> settings() const { return inputs_.settings(board_); }
  UdpStatus status() const { return inputs_.status(board_); }
  bool running() const { return inputs_.running(board_); }
  bool bound() const { return inputs_.bound(board_); }
  std::uint64_t accepted() const { return inputs_.accepted(board_); }
  int board() const { return board_; }

 private:
  UdpInputs& inputs_;
  const int board_;
  MotionShared& shared_;
  const std::function<void()> wake_;
  const std::function<void(const QString&)> log_;
};

}  // namespace velmarin
