// Targets are latest wins: the queue that replaces a waiting target, and the gate that decides
// when a target may leave.
#include "link/target_gate.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <string>
#include <vector>

#include "link/frame.h"
#include "link/tx_queue.h"

namespace velmarin {
namespace {

using namespace std::chrono_literals;
using Verdict = TargetGate::Verdict;
using Clock = TargetGate::Clock;

// Frames named by two characters: "A1" is motor 1's target of value 1, "D7" a gain command,
// "rA" the read request for A.
QByteArray named(const std::string& name) {
  if (name[0] == 'r') return build_cmd3('r', 'd', name[1]);
  return build_frame(name[0], 0, name[1] - '0');
}
std::string name_of(const QByteArray& frame) {
  if (frame[1] == 'r') return std::string{'r', frame[3]};
  return std::string{frame[1], static_cast<char>('0' + frame[3])};
}
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  for (const QString& w : QString::fromStdString(text).split(' ', Qt::SkipEmptyParts)) {
    out.push_back(w.toStdString());
  }
  return out;
}

TEST(TxQueue, ANewTargetReplacesTheWaitingOneOfItsMotorAndNothingElseMerges) {
  struct Case {
    const char* pushes;    // "-" takes the head (it left for the wire)
    const char* queue;     // what waits afterwards, head first
    const char* replaced;  // the frames push returned as replaced, in order
  };
  const std::vector<Case> cases = {
      {"A1 B1 A2", "A2 B1", "A1"},
      {"A1 B1 A2 B2 A3", "A3 B2", "A1 B1 A2"},
      {"A1 D1 B1 A2", "A2 D1 B1", "A1"},       // the command keeps its place
      {"D1 D2 rA D1", "D1 D2 rA D1", ""},      // commands and reads never merge
      {"A1 - A2", "A2", ""},                   // a target that left is not replaced
      {"A1 B1 - A2 B2", "A2 B2", "B1"},        // motor 2's older target: the pair keeps A first
      {"A1 B1 - A2 D1 B2", "A2 B2 D1", "B1"},  // ... also with a command in between
      {"A1 B1 - - A2 B2 A3", "A3 B2", "A2"},
      {"B1 A1 A2", "B1 A2", "A1"},
  };
  for (const Case& c : cases) {
    TxQueue q;
    std::string replaced;
    for (const std::string& step : words(c.pushes)) {
      if (step == "-") {
        q.pop_front();
      } else if (const auto r = q.push(named(step))) {
        replaced += (replaced.empty() ? "" : " ") + name_of(*r);
      }
    }
    std::string queue;
    const std::deque<QByteArray> all = q.take_all();
    for (const QByteArray& f : all) queue += (queue.empty() ? "" : " ") + name_of(f);
    EXPECT_EQ(queue, c.queue) << c.pushes;
    EXPECT_EQ(replaced, c.replaced) << c.pushes;
    // After take_all nothing is remembered as waiting.
    EXPECT_FALSE(q.push(named("A9")).has_value()) << c.pushes;
    EXPECT_EQ(q.push(named("A8")), named("A9")) << c.pushes;
    EXPECT_EQ(q.size(), 1u);
  }
}

TEST(TxQueue, KnowsWhenACommandWaitsBehindTargets) {
  TxQueue q;
  q.push(named("A1"));
  q.push(named("B1"));
  EXPECT_FALSE(q.has_other_than_targets());
  q.push(named("rA"));
  EXPECT_TRUE(q.has_other_than_targets());
  EXPECT_EQ(name_of(q.pop_front()), "A1");
  EXPECT_EQ(name_of(q.pop_front()), "B1");
  EXPECT_TRUE(q.has_other_than_targets());
  q.pop_front();
  EXPECT_FALSE(q.has_other_than_targets());
  // Payloads that are not whole target frames are commands, never replaced.
  EXPECT_FALSE(q.push(QByteArray("[A\x01", 3)).has_value());
  EXPECT_FALSE(q.push(QByteArray("[A\x01", 3)).has_value());
  EXPECT_EQ(q.size(), 2u);
}

// The gate after a script of what was written ("wA": motor 1's target, "rX": a read request for
// X) and received ("xX": a frame of id X), with the writer idle and the driver empty.
TEST(TargetGate, ATargetWaitsUntilAReadWrittenAfterItsMotorsLastTargetIsAnswered) {
  struct Case {
    const char* script;
    Verdict a, b;
  };
  const Verdict go = Verdict::kWrite, wait = Verdict::kWaitForAnswer;
  const std::vector<Case> cases = {
      {"", go, go},
      {"wA", wait, go},
      {"wA wB", wait, wait},  // one tick's pair leaves before one confirmation
      {"wA wB rA xA", go, go},
      {"wA rA xA wB", go, wait},    // each motor on its own
      {"rA wA wB xA", wait, wait},  // answers a read from before the targets
      {"rA wA rA xA", wait, go},    // an answer matches the oldest request it fits
      {"rA wA rA xA xA", go, go},
      {"wA rA rB xB", go, go},  // A's answer was lost: B's proves the read
      {"wA rA xB", wait, go},   // an answer to nothing asked proves nothing
      {"wA xA", wait, go},
      {"wA rZ xY", go, go},  // the divider request is answered by 'Y' ...
      {"wA rZ xZ", go, go},  // ... or by 'Z'
      {"wA rY xZ", wait, go},
      {"wA rA xA wA", wait, go},
  };
  for (const Case& c : cases) {
    TargetGate gate;
    auto t = Clock::time_point{} + 1s;
    for (const std::string& step : words(c.script)) {
      t += 100us;
      if (step[0] == 'w') gate.wrote(build_frame(step[1], 0, 1), t);
      if (step[0] == 'r') gate.wrote(build_cmd3('r', 'd', step[1]), t);
      if (step[0] == 'x') gate.received(static_cast<std::uint8_t>(step[1]));
    }
    EXPECT_EQ(gate.check(0, true, 0, true), c.a) << c.script;
    EXPECT_EQ(gate.check(1, true, 0, true), c.b) << c.script;
    gate.reset();
    EXPECT_EQ(gate.check(0, true, 0, true), go) << "nothing counts after a reopen";
  }
}

TEST(TargetGate, TheWriterAndTheDriverMustHoldLessThanAFramePair) {
  struct Case {
    bool unconfirmed, writer_idle;
    long long driver_queued;
    bool confirming;
    Verdict expected;
  };
  const std::vector<Case> cases = {
      {false, true, 9, true, Verdict::kWrite},
      {false, true, 10, true, Verdict::kWaitForWriter},
      {false, false, 0, true, Verdict::kWaitForWriter},
      {true, true, 0, true, Verdict::kWaitForAnswer},
      {true, true, 0, false, Verdict::kWrite},  // nothing polled: no answer can come
      {true, true, 20, false, Verdict::kWaitForWriter},
  };
  for (const Case& c : cases) {
    TargetGate gate;
    if (c.unconfirmed) gate.wrote(build_frame('A', 1, 0), Clock::now());
    EXPECT_EQ(gate.check(0, c.writer_idle, c.driver_queued, c.confirming), c.expected)
        << c.unconfirmed << c.writer_idle << c.driver_queued << c.confirming;
  }
  EXPECT_EQ(TargetGate().check(-1, false, 1000, true), Verdict::kWrite) << "not a target";
}

TEST(TargetGate, AConfirmingReadIsDueShortlyAfterTheLastTargetWithoutARead) {
  TargetGate gate;
  const auto t0 = Clock::time_point{} + 5s;
  EXPECT_FALSE(gate.confirmation_due());
  gate.wrote(build_frame('A', 1, 0), t0);
  EXPECT_EQ(gate.confirmation_due(), t0 + TargetGate::kConfirmDelay);
  gate.wrote(build_frame('B', 1, 0), t0 + 300us);
  EXPECT_EQ(gate.confirmation_due(), t0 + 300us + TargetGate::kConfirmDelay);
  gate.wrote(build_cmd3('r', 'd', 'a'), t0 + 2ms);
  EXPECT_FALSE(gate.confirmation_due()) << "a read follows every target";
  gate.wrote(build_frame('D', 1, 0), t0 + 3ms);
  EXPECT_FALSE(gate.confirmation_due()) << "commands need no confirmation";
  gate.wrote(build_frame('B', 1, 1), t0 + 4ms);
  EXPECT_EQ(gate.confirmation_due(), t0 + 4ms + TargetGate::kConfirmDelay);
}

TEST(TargetGate, TellsTargetsAndReadRequestsFromOtherPayloads) {
  EXPECT_EQ(TargetGate::target_motor(QByteArray("[A\x01\x02]")), 0);
  EXPECT_EQ(TargetGate::target_motor(QByteArray("[B\x01\x02]")), 1);
  EXPECT_EQ(TargetGate::target_motor(QByteArray("[B\x01\x02)")), -1);
  EXPECT_EQ(TargetGate::target_motor(QByteArray("[B\x01")), -1);
  EXPECT_EQ(TargetGate::read_request_id(QByteArray("[rdZ]")), 'Z');
  EXPECT_EQ(TargetGate::read_request_id(QByteArray("[sav]")), 0);
}

}  // namespace
}  // namespace velmarin
