#pragma once

#include <memory>

namespace velmarin {

class SerialBoardWorker;

// How a worker thread waits: the loop that drives the link's core for one run of the thread.
// `run` is called on the worker thread and returns when the loop has ended; the `post_*` calls
// come from any thread and only ask the loop to act, they never wait for it.
class LinkSession {
 public:
  virtual ~LinkSession() = default;
  virtual void run() = 0;
  virtual void post_wake() = 0;    // a frame was queued, or the poll list or rate changed
  virtual void post_finish() = 0;  // write what was queued before stop(), then end
  virtual void post_quit() = 0;    // end now
};

#ifndef _WIN32
// Qt's event loop with the serial port's own notifications (VELMARIN_LINK_LOOP=events).
std::unique_ptr<LinkSession> make_event_link_session(SerialBoardWorker& worker);
// One poll() on the port's descriptor and a wake-up descriptor; nothing when no wake-up
// descriptor could be made.
std::unique_ptr<LinkSession> make_poll_link_session(SerialBoardWorker& worker);
#else
// One wait on the port's overlapped read and write and a wake-up event.
std::unique_ptr<LinkSession> make_win_link_session(SerialBoardWorker& worker);
#endif

}  // namespace velmarin
