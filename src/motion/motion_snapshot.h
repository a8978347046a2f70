#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>

namespace velmarin {

// The mode and its settings as the UI thread last copied them for the motion loop. The loop never
// parses a user-interface text: everything here is already a number.
struct MotionSnapshot {
  QString mode_code = QStringLiteral("monitor");
  int clip1 = 0;  // Clip Input of each motor as it stands in the tuning editor
  int clip2 = 0;
  int manual_a = 512;
  int manual_b = 512;
  double sine_freq = 0.0;  // Hz
  int sine_amp1 = 0;
  int sine_amp2 = 0;
  int sine_c1 = 512;
  int sine_c2 = 512;
  double sine_ph2 = 0.0;      // degrees
  std::optional<int> range1;  // percent; absent reads as 100
  std::optional<int> range2;
  // The link opening (TickIO::link_epoch) in which the user last started a generator or UDP mode,
  // and when (the loop's monotonic seconds). A connect or a return of the link gives a new
  // opening, so motion holds until the user starts it again.
  std::uint64_t armed_epoch = 0;
  double armed_at = 0.0;
  // Motors whose Manual target a step test has taken over (index 0: motor 1): the loop leaves
  // them alone, and when one is handed back it takes the slider as already sent.
  std::array<bool, 2> manual_taken{false, false};
};

// Targets received over UDP and the input's settings, beside the snapshot.
struct UdpTargets {
  std::optional<int> t1;
  std::optional<int> t2;
  double last_rx = 0.0;  // the motion loop's monotonic seconds; 0 when nothing arrived yet
  int timeout_ms = 250;
  bool enabled = true;
  // Counts the pairs stored; the motion loop sends a pair it has not sent yet at once.
  std::uint64_t seq = 0;
};

// What the UI thread, the motion thread and the UDP listener share. `motion_lock` is held only
// while values are copied in or out: nobody sends, sleeps or takes another lock under it.
struct MotionShared {
  mutable std::mutex motion_lock;
  MotionSnapshot snapshot;
  UdpTargets udp;

  MotionSnapshot copy_snapshot() const {
    std::lock_guard lock(motion_lock);
    return snapshot;
  }
  UdpTargets copy_udp() const {
    std::lock_guard lock(motion_lock);
    return udp;
  }
};

}  // namespace velmarin
