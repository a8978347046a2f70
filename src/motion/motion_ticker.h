#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "motion/generators.h"
#include "motion/motion_snapshot.h"

namespace velmarin {

// What one tick needs from the board: the motors' feedback and a way to queue a word frame.
class TickIO {
 public:
  virtual ~TickIO() = default;
  // Feedback of motor 1 or 2 on the 0..1020 scale; nullopt when it cannot be read (the board
  // has not reported it since the connect).
  virtual std::optional<int> feedback(int motor) const = 0;
  // Queues one word frame; false when it was refused (no worker, port not open).
  virtual bool send_word(char letter, int value) = 0;
  // Names the link's present opening: every connect and every reopening of the port after an
  // outage gives a new value. 0 while there is no link.
  virtual std::uint64_t link_epoch() const { return 0; }
  // Queues a target only while the link is still in `epoch`: a target computed for one opening
  // never reaches the board through a later one.
  virtual bool send_target(char letter, int value, std::uint64_t epoch) {
    (void)epoch;
    return send_word(letter, value);
  }
};

// The story of one connected tick, for the tick log.
struct TickRecord {
  std::optional<int> a;
  std::optional<int> b;
  bool holding = false;
  QString suppress_reason;
  bool sent_a = false;
  bool sent_b = false;
};

// The per-mode rules of the motion loop: which targets a connected tick sends, given the copied
// snapshot. Holds the state that lives from tick to tick (phase, the mode of the previous
// connected tick, the last targets, the Motion envelope). Owned and used by the motion thread
// alone; tests drive it with their own clock and a recorded TickIO.
class MotionTicker {
 public:
  // One connected tick at monotonic time `now`, `dt` seconds after the previous deadline.
  TickRecord tick(const MotionSnapshot& s, const UdpTargets& udp, double now, double dt,
                  TickIO& io);

  // A new connection (or the link back after an outage): the motor may have moved or the board may
  // have reset, so the slew limit counts again from where the board reports the motor. Nothing
  // else of the mode restarts.
  void restart_from_feedback() { seed_pending_ = true; }

  double phase() const { return phase_; }
  const std::optional<QString>& prev_code() const { return prev_code_; }
  // The Motion envelope of the last Motion tick.
  double envelope() const { return envelope_; }

 private:
  // Generator and UDP modes move only in the link opening in which the user started them.
  bool held_after_connect(const MotionSnapshot& s, TickIO& io, TickRecord& r);
  void manual(const MotionSnapshot& s, TickIO& io, TickRecord& r);
  void udp(const MotionSnapshot& s, const UdpTargets& udp, double now, TickIO& io, TickRecord& r);
  void wave(const MotionSnapshot& s, const GeneratorSettings& g, double dt, TickIO& io,
            TickRecord& r);
  void motion(const MotionSnapshot& s, const GeneratorSettings& g, double now, double dt,
              TickIO& io, TickRecord& r);
  double motion_envelope(double freq, double now);
  // Seeds the slew limit from feedback on a change of mode, makes both targets safe and sends
  // them, 'A' first.
  void send_safe(const MotionSnapshot& s, int t1, int t2, const GeneratorSettings& g, TickIO& io,
                 TickRecord& r);
  void advance_phase(double freq, double dt);

  double phase_ = 0.0;
  std::optional<QString> prev_code_;
  std::optional<int> manual_last_a_;
  std::optional<int> manual_last_b_;
  std::uint64_t manual_epoch_ = 0;  // the link opening the Manual targets were last synced in
  std::array<bool, 2> manual_taken_{false, false};  // as the previous Manual tick saw them
  std::optional<int> auto_last1_;
  std::optional<int> auto_last2_;
  bool seed_pending_ = false;  // the slew limit waits for a feedback to start from

  // Motion envelope and smoothing.
  int seg_index_ = 0;
  double seg_end_ = 0.0;
  double env_start_ = 0.25;
  double env_end_ = 0.25;
  double ramp_start_ = 0.0;
  double ramp_end_ = 0.0;
  std::optional<double> out1_;
  std::optional<double> out2_;
  double envelope_ = 0.0;
};

}  // namespace velmarin
