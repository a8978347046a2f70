// The per-mode rules of the motion loop, driven tick by tick with an injected clock and a
// recorded send.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "motion/generators.h"
#include "motion/motion_ticker.h"
#include "motion/tick_schedule.h"

namespace velmarin {
namespace {

struct Sent {
  char letter;
  int value;
};

class RecordingIO : public TickIO {
 public:
  std::optional<int> feedback(int motor) const override {
    if (!known || (motor == 2 && !m2_reported)) return std::nullopt;
    return motor == 1 ? fb1 : fb2;
  }
  bool send_word(char letter, int value) override {
    if (!accept) return false;
    sent.push_back({letter, value});
    return true;
  }
  std::uint64_t link_epoch() const override { return epoch; }
  bool send_target(char letter, int value, std::uint64_t e) override {
    return e == epoch && send_word(letter, value);
  }
  std::vector<int> values(char letter) const {
    std::vector<int> out;
    for (const Sent& s : sent)
      if (s.letter == letter) out.push_back(s.value);
    return out;
  }
  int fb1 = 512;
  int fb2 = 512;
  bool accept = true;
  bool known = true;  // the board has reported its positions
  bool m2_reported = true;
  std::uint64_t epoch = 0;  // the link's present opening
  std::vector<Sent> sent;
};

MotionSnapshot generator(const QString& code, double freq, int amp, int range, int centre,
                         double phase_deg = 0, int clip = 0) {
  MotionSnapshot s;
  s.mode_code = code;
  s.sine_freq = freq;
  s.sine_amp1 = s.sine_amp2 = amp;
  s.range1 = s.range2 = range;
  s.sine_c1 = s.sine_c2 = centre;
  s.sine_ph2 = phase_deg;
  s.clip1 = s.clip2 = clip;
  return s;
}

// Runs `n` ticks of 20 ms, moving `now` on by one period per tick.
void run(MotionTicker& t, const MotionSnapshot& s, RecordingIO& io, int n, double* now) {
  for (int i = 0; i < n; ++i) {
    *now += 0.02;
    t.tick(s, {}, *now, 0.02, io);
  }
}

struct SettledCase {
  const char* name;
  MotionSnapshot snap;
  int feedback;
  int want_a;
  int want_b;
};

// Where each generator settles, starting from the motor's feedback and walking there at the slew
// step; every sent target stays in the window and moves by at most one step per tick.
TEST(MotionTicker, GeneratorsSettleWithinWindowAndStep) {
  const std::vector<SettledCase> cases = {
      {"sine at 0 Hz sends the centre", generator("sine", 0, 150, 100, 512), 512, 512, 512},
      {"square at 0 Hz sends centre + amplitude", generator("square", 0, 150, 100, 512), 512, 662,
       662},
      {"triangle at 0 Hz sends centre - amplitude", generator("triangle", 0, 150, 100, 512), 512,
       362, 362},
      {"amplitude 600 counts as 512", generator("square", 0, 600, 100, 400, 0, 200), 400, 912, 912},
      {"range 0 % sends the centre", generator("square", 0, 150, 0, 512), 512, 512, 512},
      {"centre 1100 counts as 1023", generator("sine", 0, 150, 100, 1100), 1020, 1023, 1023},
      {"phase -90 counts as 270", generator("square", 0, 150, 100, 512, -90), 512, 662, 362},
      {"half the amplitude at range 50 %", generator("square", 0, 150, 50, 512), 512, 587, 587},
  };
  for (const SettledCase& c : cases) {
    SCOPED_TRACE(c.name);
    MotionTicker t;
    RecordingIO io;
    io.fb1 = io.fb2 = c.feedback;
    double now = 0;
    run(t, c.snap, io, 60, &now);
    const std::vector<int> a = io.values('A');
    const std::vector<int> b = io.values('B');
    ASSERT_EQ(a.size(), 60u);
    ASSERT_EQ(b.size(), 60u);
    EXPECT_EQ(a.back(), c.want_a);
    EXPECT_EQ(b.back(), c.want_b);
    const int step = safe_step_for_clip(c.snap.clip1);
    const GeneratorSettings g = generator_settings(c.snap);
    const int window = c.snap.clip1 > 0 ? c.snap.clip1 * 4 : 200;
    int last_a = c.feedback, last_b = c.feedback;
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_LE(std::abs(a[i] - last_a), step) << "tick " << i;
      EXPECT_LE(std::abs(b[i] - last_b), step) << "tick " << i;
      EXPECT_LE(std::abs(a[i] - g.c1), window);
      EXPECT_TRUE(a[i] >= 0 && a[i] <= 1023 && b[i] >= 0 && b[i] <= 1023);
      last_a = a[i];
      last_b = b[i];
    }
    // 'A' always goes first.
    for (std::size_t i = 0; i < io.sent.size(); i += 2) EXPECT_EQ(io.sent[i].letter, 'A');
  }
}

TEST(MotionTicker, FirstSineTargetsWalkFromFeedbackAtTheStep) {
  MotionTicker t;
  RecordingIO io;
  io.fb1 = 100;
  io.fb2 = 100;
  double now = 0;
  const MotionSnapshot s = generator("sine", 0.5, 150, 50, 512);  // window 312..712, step 8
  run(t, s, io, 5, &now);
  const std::vector<int> a = io.values('A');
  EXPECT_EQ(a, (std::vector<int>{108, 116, 124, 132, 140}));
  run(t, s, io, 200, &now);
  for (int v : io.values('A')) EXPECT_LE(v, 712);
  EXPECT_GE(io.values('A').back(), 312) << "once there, targets stay in the window";
}

TEST(MotionTicker, FrequencyAboveFiveHertzRunsAtFive) {
  MotionTicker t;
  RecordingIO io;
  t.tick(generator("sine", 7.0, 150, 100, 512), {}, 0.02, 0.02, io);
  EXPECT_NEAR(t.phase(), kTwoPi * 5.0 * 0.02, 1e-12);
}

TEST(MotionTicker, SwitchingBetweenWavesKeepsPhaseAndSeedsFromFeedbackAgain) {
  MotionTicker t;
  RecordingIO io;
  double now = 0;
  run(t, generator("sine", 1.0, 150, 100, 512), io, 10, &now);
  const double phase = t.phase();
  EXPECT_NEAR(phase, kTwoPi * 10 * 0.02, 1e-9);
  io.fb1 = io.fb2 = 900;  // the motor is somewhere else now
  io.sent.clear();
  run(t, generator("triangle", 1.0, 150, 100, 512, 0, 200), io, 1, &now);
  EXPECT_NEAR(t.phase(), phase + kTwoPi * 0.02, 1e-9) << "the phase runs on";
  ASSERT_EQ(io.values('A').size(), 1u);
  EXPECT_NEAR(io.values('A')[0], 900, safe_step_for_clip(200)) << "seeded from the feedback";
}

TEST(MotionTicker, EnteringAWaveFromAnotherModeRestartsThePhase) {
  MotionTicker t;
  RecordingIO io;
  double now = 0;
  run(t, generator("sine", 1.0, 150, 100, 512), io, 10, &now);
  MotionSnapshot monitor;
  t.tick(monitor, {}, now += 0.02, 0.02, io);
  run(t, generator("square", 1.0, 150, 100, 512), io, 1, &now);
  EXPECT_NEAR(t.phase(), kTwoPi * 0.02, 1e-12);
}

TEST(MotionTicker, MotionEnvelopeStartsAtItsEntryStateAndWalksTheSequence) {
  MotionTicker t;
  RecordingIO io;
  double now = 0;
  run(t, generator("sine", 0.5, 150, 100, 512), io, 10, &now);
  const double phase = t.phase();
  io.sent.clear();
  // f = 0.5 Hz: segments of 2.4 s, ramps of 0.55 s.
  const MotionSnapshot m = generator("motion", 0.5, 150, 100, 512);
  t.tick(m, {}, now += 0.02, 0.02, io);
  EXPECT_NEAR(t.phase(), phase + kTwoPi * 0.5 * 0.02, 1e-9) << "Motion keeps the phase";
  EXPECT_DOUBLE_EQ(t.envelope(), 0.25) << "first segment ramps from 0.25 ...";
  const double start = now;
  while (now < start + 0.6) t.tick(m, {}, now += 0.02, 0.02, io);
  EXPECT_DOUBLE_EQ(t.envelope(), 0.16) << "... to 0.16";
  while (now < start + 2.4) t.tick(m, {}, now += 0.02, 0.02, io);
  t.tick(m, {}, now += 0.02, 0.02, io);
  EXPECT_NEAR(t.envelope(), 0.16, 0.01) << "the next segment starts where the last ended";
  while (now < start + 2.4 + 0.6) t.tick(m, {}, now += 0.02, 0.02, io);
  EXPECT_DOUBLE_EQ(t.envelope(), 0.2);
  // Its targets, too, walk at the slew step from the feedback and stay in the window.
  int last = io.fb1;
  for (int v : io.values('A')) {
    EXPECT_LE(std::abs(v - last), 8);
    EXPECT_TRUE(v >= 312 && v <= 712);
    last = v;
  }
}

TEST(MotionTicker, ManualSendsBothTargetsOnlyWhenOneChanges) {
  MotionTicker t;
  RecordingIO io;
  MotionSnapshot s;
  s.mode_code = "manual";
  s.manual_a = 300;
  s.manual_b = 700;
  TickRecord r = t.tick(s, {}, 0.02, 0.02, io);
  EXPECT_EQ(r.suppress_reason, "manual_enter_sync");
  EXPECT_TRUE(io.sent.empty());
  EXPECT_EQ(r.a, 300);
  r = t.tick(s, {}, 0.04, 0.02, io);
  EXPECT_EQ(r.suppress_reason, "manual_steady");
  EXPECT_TRUE(io.sent.empty());
  s.manual_a = 1500;  // clamped
  r = t.tick(s, {}, 0.06, 0.02, io);
  ASSERT_EQ(io.sent.size(), 2u);
  EXPECT_EQ(io.sent[0].letter, 'A');
  EXPECT_EQ(io.sent[0].value, 1023);
  EXPECT_EQ(io.sent[1].letter, 'B');
  EXPECT_EQ(io.sent[1].value, 700) << "both go, even if one changed";
  EXPECT_TRUE(r.sent_a && r.sent_b && r.suppress_reason.isEmpty());
  t.tick(s, {}, 0.08, 0.02, io);
  EXPECT_EQ(io.sent.size(), 2u) << "an unchanged target is never re-sent";
}

TEST(MotionTicker, RefusedFramesAreNotReportedOrRememberedAsSent) {
  MotionTicker t;
  RecordingIO io;
  MotionSnapshot s;
  s.mode_code = "manual";
  t.tick(s, {}, 0.02, 0.02, io);
  s.manual_a = 600;
  io.accept = false;
  TickRecord r = t.tick(s, {}, 0.04, 0.02, io);
  EXPECT_FALSE(r.sent_a);
  EXPECT_FALSE(r.sent_b);
  io.accept = true;
  t.tick(s, {}, 0.06, 0.02, io);
  EXPECT_EQ(io.values('A'), std::vector<int>{600})
      << "the refused pair goes once the port takes it";

  // A generator's slew limit counts from what the board accepted.
  MotionTicker g;
  RecordingIO gio;
  gio.fb1 = gio.fb2 = 100;
  gio.accept = false;
  double now = 0;
  const MotionSnapshot sine = generator("sine", 0, 0, 100, 512);
  run(g, sine, gio, 10, &now);
  gio.accept = true;
  run(g, sine, gio, 1, &now);
  EXPECT_EQ(gio.values('A'), std::vector<int>{108});
}

// A generator picked before the board has reported where its motors stand (say, chosen while
// disconnected) waits for that report instead of starting from a default position.
TEST(MotionTicker, GeneratorsWaitForTheFirstReportedFeedback) {
  MotionTicker t;
  RecordingIO io;
  io.known = false;
  double now = 0;
  const MotionSnapshot s = generator("sine", 0, 0, 100, 512);
  for (int i = 0; i < 3; ++i) {
    const TickRecord r = t.tick(s, {}, now += 0.02, 0.02, io);
    EXPECT_EQ(r.suppress_reason, "feedback_wait");
    EXPECT_FALSE(r.a.has_value());
  }
  EXPECT_TRUE(io.sent.empty());
  io.known = true;
  io.fb1 = 200;
  run(t, s, io, 2, &now);
  EXPECT_EQ(io.values('A'), (std::vector<int>{208, 216}));
}

// One motor's position is not enough: the other one's slew would start from a made-up value and
// its first target could be a jump on a real rig.
TEST(MotionTicker, GeneratorsWaitUntilBothMotorsHaveReported) {
  MotionTicker t;
  RecordingIO io;
  io.fb1 = 200;
  io.m2_reported = false;
  double now = 0;
  const MotionSnapshot s = generator("sine", 0, 0, 100, 512);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t.tick(s, {}, now += 0.02, 0.02, io).suppress_reason, "feedback_wait");
  }
  EXPECT_TRUE(io.sent.empty());
  io.m2_reported = true;
  io.fb2 = 800;
  run(t, s, io, 1, &now);
  EXPECT_EQ(io.values('A'), (std::vector<int>{208}));
  EXPECT_EQ(io.values('B'), (std::vector<int>{792}));
}

// After a connect or the link's return, generator and UDP modes wait for the user's Start in the
// new opening; a Start given for an earlier opening does not count.
TEST(MotionTicker, GeneratorsAndUdpHoldUntilStartedInThePresentOpening) {
  for (const char* code : {"sine", "triangle", "square", "motion", "udp"}) {
    SCOPED_TRACE(code);
    MotionTicker t;
    RecordingIO io;
    io.epoch = 7;
    MotionSnapshot s = generator(code, 0.5, 100, 100, 512);
    UdpTargets u;
    u.t1 = 500;
    u.t2 = 600;
    double now = 10.0;
    s.armed_epoch = 6;  // started before the link came back
    for (int i = 0; i < 3; ++i) {
      u.last_rx = now += 0.02;
      const TickRecord r = t.tick(s, u, now, 0.02, io);
      EXPECT_EQ(r.suppress_reason, "hold_after_connect");
      EXPECT_FALSE(r.sent_a || r.sent_b);
    }
    EXPECT_TRUE(io.sent.empty());

    s.armed_epoch = 7;  // Start
    s.armed_at = now;
    for (int i = 0; i < 3; ++i) {
      u.last_rx = now += 0.02;
      t.tick(s, u, now, 0.02, io);
    }
    EXPECT_EQ(io.values('A').size(), 3u);
    EXPECT_EQ(io.values('B').size(), 3u);

    io.epoch = 8;  // the link came back: held again
    io.sent.clear();
    u.last_rx = now += 0.02;
    EXPECT_EQ(t.tick(s, u, now, 0.02, io).suppress_reason, "hold_after_connect");
    EXPECT_TRUE(io.sent.empty());
  }
}

// A pair that arrived before the user started UDP mode is not what the motion software wants now.
TEST(MotionTicker, UdpSendsOnlyPairsReceivedAfterTheStart) {
  MotionTicker t;
  RecordingIO io;
  MotionSnapshot s;
  s.mode_code = "udp";
  s.armed_at = 10.0;
  UdpTargets u;
  u.t1 = 500;
  u.t2 = 600;
  u.last_rx = 9.9;
  EXPECT_EQ(t.tick(s, u, 10.02, 0.02, io).suppress_reason, "udp_waiting");
  EXPECT_TRUE(io.sent.empty());
  u.last_rx = 10.03;
  EXPECT_TRUE(t.tick(s, u, 10.04, 0.02, io).sent_a);
  EXPECT_EQ(io.values('A'), (std::vector<int>{500}));
}

// Manual sends a slider change once; a change the worker refused while the board was away is
// not sent when the link comes back (a new opening starts in sync with the sliders).
TEST(MotionTicker, ManualDoesNotReplayAChangeMadeBeforeTheLinkCameBack) {
  MotionTicker t;
  RecordingIO io;
  io.epoch = 1;
  MotionSnapshot s;
  s.mode_code = "manual";
  double now = 0;
  run(t, s, io, 1, &now);  // enter Manual: in sync, nothing sent
  s.manual_a = 600;
  run(t, s, io, 1, &now);
  EXPECT_EQ(io.values('A'), (std::vector<int>{600}));
  io.accept = false;  // the port went away
  s.manual_a = 900;
  run(t, s, io, 2, &now);
  io.accept = true;
  io.epoch = 2;  // and came back
  const TickRecord r = t.tick(s, {}, now += 0.02, 0.02, io);
  EXPECT_EQ(r.suppress_reason, "manual_enter_sync");
  EXPECT_EQ(io.values('A'), (std::vector<int>{600}));
  s.manual_a = 700;
  run(t, s, io, 1, &now);
  EXPECT_EQ(io.values('A'), (std::vector<int>{600, 700}));
}

struct UdpCase {
  const char* name;
  UdpTargets udp;
  double now;
  std::optional<int> a;
  bool holding;
  const char* reason;
  bool sent;
};

TEST(MotionTicker, UdpBranchReports) {
  auto udp = [](std::optional<int> t1, std::optional<int> t2, double rx, bool enabled = true) {
    UdpTargets u;
    u.t1 = t1;
    u.t2 = t2;
    u.last_rx = rx;
    u.enabled = enabled;
    return u;
  };
  const std::vector<UdpCase> cases = {
      {"disabled", udp(500, 600, 10.0, false), 10.1, std::nullopt, false, "udp_disabled", false},
      {"nothing received", udp(std::nullopt, std::nullopt, 0.0), 10.0, std::nullopt, false,
       "udp_waiting", false},
      {"fresh", udp(500, 600, 10.0), 10.25, 500, false, "", true},
      {"stale targets are held", udp(500, 600, 10.0), 10.251, 500, true, "udp_timeout_hold_last",
       true},
      {"clamped", udp(2000, -3, 10.0), 10.0, 1023, false, "", true},
  };
  for (const UdpCase& c : cases) {
    SCOPED_TRACE(c.name);
    MotionTicker t;
    RecordingIO io;
    MotionSnapshot s;
    s.mode_code = "udp";
    const TickRecord r = t.tick(s, c.udp, c.now, 0.02, io);
    EXPECT_EQ(r.a, c.a);
    EXPECT_EQ(r.holding, c.holding);
    EXPECT_EQ(r.suppress_reason, QString::fromLatin1(c.reason));
    EXPECT_EQ(r.sent_a, c.sent);
    EXPECT_EQ(io.sent.size(), c.sent ? 2u : 0u);
  }
}

TEST(MotionTicker, MonitorAndUnknownCodesSendNothing) {
  for (const char* code : {"monitor", "bogus", ""}) {
    MotionTicker t;
    RecordingIO io;
    MotionSnapshot s;
    s.mode_code = code;
    const TickRecord r = t.tick(s, {}, 0.02, 0.02, io);
    EXPECT_TRUE(io.sent.empty());
    EXPECT_EQ(r.suppress_reason, "monitor");
    EXPECT_FALSE(r.a.has_value());
  }
}

TEST(SafeTarget, ClipTable) {
  struct Row {
    long long clip;
    int window;
    int step;
  };
  for (const Row& r :
       {Row{0, 200, 8}, Row{-5, 200, 8}, Row{1, 4, 4}, Row{25, 100, 4}, Row{50, 200, 8},
        Row{100, 400, 16}, Row{200, 800, 32}, Row{250, 1000, 40}, Row{255, 1020, 40}}) {
    SCOPED_TRACE(r.clip);
    EXPECT_EQ(safe_step_for_clip(r.clip), r.step);
    EXPECT_EQ(pc_safe_target(0, 512, r.clip, std::nullopt), std::max(0, 512 - r.window));
    EXPECT_EQ(pc_safe_target(1023, 512, r.clip, std::nullopt), std::min(1023, 512 + r.window));
    const int move = std::min(r.step, r.window);
    EXPECT_EQ(pc_safe_target(1023, 512, r.clip, 512), 512 + move);
    EXPECT_EQ(pc_safe_target(0, 512, r.clip, 512), 512 - move);
  }
}

TEST(TickSchedule, LatenessShortensTheNextWaitAndAHoldUpRebasesWithoutBurst) {
  TickSchedule s(0.0);
  EXPECT_FALSE(s.take(0.019));
  EXPECT_DOUBLE_EQ(s.wait(0.019), 0.02 - 0.019);
  EXPECT_NEAR(*s.take(0.025), 0.025, 1e-12) << "5 ms late";
  EXPECT_NEAR(s.wait(0.025), 0.015, 1e-12) << "the next wait is 5 ms shorter";
  // Held up for half a second: one tick with one period, then the ordinary cadence.
  EXPECT_NEAR(*s.take(0.525), 0.02, 1e-12);
  EXPECT_FALSE(s.take(0.530)) << "no catch-up";
  EXPECT_NEAR(*s.take(0.545), 0.02, 1e-9);
  // A wait for a connect re-bases: due at once, one period.
  s.rebase(7.0);
  EXPECT_NEAR(*s.take(7.0), 0.02, 1e-12);
  EXPECT_FALSE(s.take(7.01));
}

}  // namespace
}  // namespace velmarin
