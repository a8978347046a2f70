#include "common/log_health.h"

#include <QMutex>
#include <QMutexLocker>

namespace velmarin {
namespace {

struct Shared {
  QMutex mutex;
  int failing = 0;  // logs whose last write failed
  QString reason;
  std::chrono::steady_clock::time_point last_failure{};
};

Shared& shared() {
  static Shared s;
  return s;
}

}  // namespace

LogTroubleState log_trouble(std::chrono::steady_clock::time_point now) {
  Shared& s = shared();
  QMutexLocker lock(&s.mutex);
  const bool troubled = s.failing > 0 && now - s.last_failure < kLogTroubleHold;
  return {troubled, s.failing, troubled ? s.reason : QString()};
}

// Called for every failed write, not only the first: a log that keeps failing keeps the trouble
// fresh. Failures are the rare path, so the lock costs nothing that matters.
void LogTrouble::set(const QString& reason) {
  Shared& s = shared();
  QMutexLocker lock(&s.mutex);
  if (!active_) ++s.failing;
  active_ = true;
  s.reason = reason;
  s.last_failure = std::chrono::steady_clock::now();
}

void LogTrouble::leave() {
  Shared& s = shared();
  QMutexLocker lock(&s.mutex);
  --s.failing;
  active_ = false;
}

}  // namespace velmarin
