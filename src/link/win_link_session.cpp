#include "link/link_session.h"

#ifdef _WIN32

#include <windows.h>
// timeBeginPeriod
#include <mmsystem.h>

#include "link/link_core.h"
#include "link/wait_loop_session.h"

namespace velmarin {

namespace {

// Reads per wake-up before the loop looks at its requests again; a board cannot fill more.
constexpr int kReadsPerWake = 64;

// Windows' timer tick is 15.6 ms unless a program asks for a finer one; the 30 Hz poll grid and
// the 1 ms confirmation read after a target pair need 1 ms. Asked for while a link runs.
class FineTimer {
 public:
  FineTimer() : granted_(timeBeginPeriod(1) == TIMERR_NOERROR) {}
  ~FineTimer() {
    if (granted_) timeEndPeriod(1);
  }
  FineTimer(const FineTimer&) = delete;
  FineTimer& operator=(const FineTimer&) = delete;

 private:
  bool granted_;
};

DWORD wait_ms(std::optional<LinkCore::Clock::time_point> until) {
  if (!until) return INFINITE;
  const auto left = std::max(LinkCore::Clock::duration::zero(), *until - LinkCore::Clock::now());
  return static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

bool signalled(HANDLE event) {
  return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

// The Windows twin of the poll() loop: one WaitForMultipleObjects on a wake-up event, the port's
// overlapped one-byte read (armed whenever the port is open, so an answer wakes the loop at once)
// and, while the driver has not taken everything, the port's overlapped write; the next thing due
// is the time-out.
class WinLinkSession final : public WaitLoopSession {
 public:
  explicit WinLinkSession(SerialBoardWorker& worker)
      : WaitLoopSession(worker), wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~WinLinkSession() override {
    if (wake_ != nullptr) CloseHandle(wake_);
  }
  WinLinkSession(const WinLinkSession&) = delete;
  WinLinkSession& operator=(const WinLinkSession&) = delete;

  bool usable() const { return wake_ != nullptr; }

  void run() override {
    const FineTimer fine;
    WaitLoopSession::run();
  }

 private:
  void notify() override { SetEvent(wake_); }

  void wait() override {
    end_failure();
    HANDLE events[3] = {wake_, nullptr, nullptr};
    DWORD n = 1;
    std::optional<Clock::time_point> until = core_.is_open() ? std::nullopt : reopen_at_;
    if (core_.writable()) {
      SerialPort& port = core_.port();
      if (!port.arm_read()) {
        core_.request_fail(port.error_text());
        return;
      }
      events[n++] = port.read_event();
      if (core_.writer().wants_room()) events[n++] = port.write_event();
      until = earliest(core_.next_due(), core_.writer().deadline());
    }
    const DWORD result = WaitForMultipleObjects(n, events, FALSE, wait_ms(until));
    if (result == WAIT_FAILED && n > 1) {
      core_.request_fail(QStringLiteral("waiting on the port failed (%1)").arg(GetLastError()));
    }
    if (result == WAIT_FAILED || result == WAIT_TIMEOUT || n == 1) return;
    // More than one may be ready: each is looked at, not only the one the wait named.
    if (signalled(events[1])) read_port();
    if (n == 3 && core_.writable() && signalled(events[2])) core_.writer().on_writable();
  }

  // The armed read's byte and whatever else the driver holds; again while the next read
  // completes at once (more has arrived).
  void read_port() override {
    SerialPort& port = core_.port();
    char data[LinkCore::kReadChunk];
    for (int i = 0; i < kReadsPerWake && core_.writable(); ++i) {
      if (!signalled(port.read_event())) break;
      const qint64 n = port.take_read(data, sizeof data);
      if (n < 0) {
        core_.request_fail(port.error_text());
        break;
      }
      if (n > 0) core_.received(data, n);
      if (!core_.writable()) break;
      if (!port.arm_read()) {
        core_.request_fail(port.error_text());
        break;
      }
    }
  }

  HANDLE wake_;
};

}  // namespace

std::unique_ptr<LinkSession> make_win_link_session(SerialBoardWorker& worker) {
  auto session = std::make_unique<WinLinkSession>(worker);
  if (!session->usable()) return nullptr;
  return session;
}

}  // namespace velmarin

#endif
