#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <functional>

namespace velmarin::test {

// Runs the event loop until `done` holds or `timeout_ms` passes; returns whether it held.
// Bounds are generous on purpose: these machines are shared and slow under sanitizers.
inline bool wait_until(const std::function<bool()>& done, int timeout_ms = 10000) {
  QDeadlineTimer deadline(timeout_ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

// Runs the event loop for `ms` milliseconds.
inline void pump_for(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
}

}  // namespace velmarin::test
