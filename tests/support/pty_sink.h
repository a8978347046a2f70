#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <atomic>
#include <thread>

namespace velmarin::test {

// A serial port that opens and swallows everything written to it, answering nothing: a
// pseudo-terminal published as COMn in a port folder, read by a thread of its own. For tests
// that need a worker whose port is open (so frames are accepted) but no board behind it.
// `read_bps` > 0 reads at most that many bytes per second (a reader slower than the line).
class PtySink {
 public:
  PtySink(const QString& port_dir, int com, int read_bps = 0);
  ~PtySink();
  PtySink(const PtySink&) = delete;
  PtySink& operator=(const PtySink&) = delete;

  bool ok() const { return master_ >= 0; }
  QByteArray received() const;
  // Stops reading until `resume_reading` (the tool's writes back up in the terminal).
  void pause_reading() { paused_.store(true); }
  void resume_reading() { paused_.store(false); }

 private:
  void run();

  int master_ = -1;
  int slave_ = -1;  // kept open so the master never sees a hang-up between openings
  QString link_;
  int read_bps_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> paused_{false};
  mutable QMutex mutex_;
  QByteArray data_;
  std::thread reader_;
};

}  // namespace velmarin::test
