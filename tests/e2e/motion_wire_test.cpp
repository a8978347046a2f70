// The frame audit of the motion loop: what reaches a simulated board in each mode, read from the
// simulator's receive log.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <array>
#include <map>

#include "common/monotonic_clock.h"
#include "motion/generators.h"
#include "support/motion_wire.h"
#include "support/sim_board.h"
#include "support/udp_config_home.h"

namespace velmarin {
namespace {

using test::SimBoard;

using test::targets;
using test::UiTicker;
using test::word;

// The targets the tool queued, in order, from its raw frame log (TXQ rows), each marked when a
// newer target of its motor replaced it while it waited (the TX_DROP row naming the waiting one).
// A TX_DROP row naming no waiting target is a refusal: it has no TXQ row.
struct QueuedTarget {
  char id;
  int word;
  qint64 ts_ms;
  bool replaced = false;
};
std::vector<QueuedTarget> queued_targets(const QString& raw_log_path) {
  std::vector<QueuedTarget> out;
  QFile file(raw_log_path);
  if (!file.open(QIODevice::ReadOnly)) return out;
  for (const QByteArray& line : file.readAll().split('\n')) {
    const QList<QByteArray> cells = line.trimmed().split(',');
    if (cells.size() != 6 || (cells[2] != "A" && cells[2] != "B")) continue;
    const char id = cells[2][0];
    const int value = cells[5].toInt();
    if (cells[1] == "TXQ") {
      out.push_back({id, value, cells[0].toLongLong()});
    } else if (cells[1] == "TX_DROP") {
      const auto waiting = std::find_if(out.rbegin(), out.rend(), [id](const QueuedTarget& t) {
        return t.id == id && !t.replaced;
      });
      if (waiting != out.rend() && waiting->word == value) waiting->replaced = true;
    }
  }
  return out;
}
QString raw_log_of(const SimBoard& b) {
  return b.logs.file(QStringLiteral("targets_raw_log_Board_1.csv"));
}
// Motor `id`'s targets that were queued and not replaced: what the board must get, in order.
std::vector<QueuedTarget> written(const std::vector<QueuedTarget>& queued, char id) {
  std::vector<QueuedTarget> out;
  for (const QueuedTarget& t : queued) {
    if (t.id == id && !t.replaced) out.push_back(t);
  }
  return out;
}
// Targets are latest wins: each motor's targets reach the board in the order queued, except
// those replaced while they waited.
void expect_board_got_what_was_not_replaced(const std::vector<Frame>& received,
                                            const std::vector<QueuedTarget>& queued) {
  for (const char id : {'A', 'B'}) {
    std::vector<int> got, sent;
    for (const Frame& f : targets(received)) {
      if (f.id == id) got.push_back(word(f));
    }
    for (const QueuedTarget& t : written(queued, id)) sent.push_back(t.word);
    EXPECT_EQ(got, sent) << id;
  }
}

// Places both simulated motors and waits until the board's telemetry shows them there.
void place_motors(SimBoard& b, int com, int pos1, int pos2) {
  for (const auto& [key, v] : {std::pair{"target1", pos1}, std::pair{"pos1", pos1},
                               std::pair{"target2", pos2}, std::pair{"pos2", pos2}}) {
    ASSERT_EQ(b.sim().set(com, key, v), v) << key;
  }
  ASSERT_TRUE(test::wait_until(
      [&] { return b.board->m1.feedback.load() == pos1 && b.board->m2.feedback.load() == pos2; }));
}

TEST(MotionWire, MonitorSendsNoTargetAtAll) {
  SimBoard b(61);
  ASSERT_TRUE(b.sim_ok()) << b.sim_error();
  UiTicker ticker(*b.board);
  ASSERT_TRUE(b.connect_and_read_back()) << b.arduino;
  test::pump_for(10000);
  EXPECT_TRUE(b.commands_after_sync().empty()) << "Monitor sends nothing but read requests";
  EXPECT_GT(b.board->motion().tick_log().rows_appended.load(), 100)
      << "every connected tick leaves a row";
}

TEST(MotionWire, ManualSineAndStop) {
  const int com = 62;
  SimBoard b(com);
  ASSERT_TRUE(b.sim_ok()) << b.sim_error();
  UiTicker ticker(*b.board);
  ASSERT_TRUE(b.connect_and_read_back()) << b.arduino;
  ASSERT_EQ(b.board->params().v_clip1.get(), "80");
  ASSERT_EQ(b.board->params().v_clip2.get(), "90");
  place_motors(b, com, 300, 700);

  // Manual: picking it sends nothing; one slider move sends exactly one pair.
  b.board->var_mode.set("Manual");
  b.board->modes().on_mode_changed(false);
  test::pump_for(300);
  EXPECT_TRUE(b.commands_after_sync().empty());
  b.board->mode_settings().var_manual_t1.set(320);
  ASSERT_TRUE(b.wait_commands(2));
  test::pump_for(300);
  std::vector<Frame> sent = b.commands_after_sync();
  ASSERT_EQ(sent.size(), 2u) << "an unchanged target is never re-sent";
  EXPECT_EQ(sent[0].id, 'A');
  EXPECT_EQ(word(sent[0]), 320);
  EXPECT_EQ(sent[1].id, 'B');
  EXPECT_EQ(word(sent[1]), 700);

  // Sine from where the motors stand (the manual pair moved motor 1 to 320).
  ASSERT_TRUE(test::wait_until([&] { return b.board->m1.feedback.load() == 320; }));
  const std::size_t before_sine = sent.size();
  b.board->var_mode.set("Sine");
  b.board->modes().on_mode_changed(false);
  test::pump_for(1500);
  b.board->modes().stop_to_monitor();
  const std::size_t at_stop = b.commands_after_sync().size();
  test::pump_for(300);
  sent = b.commands_after_sync();
  EXPECT_LE(sent.size() - at_stop, 2u) << "Stop ends the targets within one tick";

  // The board got every target the link did not replace while it waited (which happens only
  // when the board has not confirmed the previous one in time, e.g. on a busy machine).
  const std::vector<QueuedTarget> queued = queued_targets(raw_log_of(b));
  expect_board_got_what_was_not_replaced(sent, queued);
  ASSERT_GE(targets(sent, before_sine).size(), 4u);
  // What the motion loop queued: one pair per tick, A first, each step within the slew limit.
  ASSERT_GE(queued.size(), 2u);
  const std::vector<QueuedTarget> sine(queued.begin() + 2, queued.end());  // after Manual's pair
  ASSERT_GE(sine.size(), 20u);
  ASSERT_EQ(sine.size() % 2, 0u);
  const int step1 = safe_step_for_clip(80), step2 = safe_step_for_clip(90);
  int last1 = 320, last2 = 700;
  for (std::size_t i = 0; i < sine.size(); i += 2) {
    ASSERT_EQ(sine[i].id, 'A') << "A first in every tick";
    ASSERT_EQ(sine[i + 1].id, 'B');
    const int a = sine[i].word, bv = sine[i + 1].word;
    EXPECT_LE(std::abs(a - last1), step1) << "tick " << i / 2;
    EXPECT_LE(std::abs(bv - last2), step2) << "tick " << i / 2;
    EXPECT_LE(std::abs(a - 320), 80 * 4) << "inside the window";
    EXPECT_LE(std::abs(bv - 700), 90 * 4);
    last1 = a;
    last2 = bv;
  }
  EXPECT_NE(sine[sine.size() - 2].word, 320) << "the wave moved";
}

TEST(MotionWire, DisconnectedTicksSendAndLogNothingAndReconnectKeepsTheModeHeld) {
  const int com = 63;
  SimBoard b(com);
  ASSERT_TRUE(b.sim_ok()) << b.sim_error();
  UiTicker ticker(*b.board);
  ASSERT_TRUE(b.connect_and_read_back()) << b.arduino;
  b.board->var_mode.set("Sine");
  b.board->modes().on_mode_changed(false);
  test::pump_for(600);
  b.board->disconnect();
  // A target that waited for the board's confirmation leaves as the port closes: the board has
  // everything once it has read that.
  const std::vector<QueuedTarget> queued = queued_targets(raw_log_of(b));
  const std::size_t to_read = written(queued, 'A').size() + written(queued, 'B').size();
  ASSERT_TRUE(test::wait_until([&] { return targets(b.sim().received(com)).size() == to_read; }));
  const std::vector<Frame> before = targets(b.sim().received(com));
  ASSERT_GE(before.size(), 4u);
  TickLog& log = b.board->motion().tick_log();
  const auto rows = log.rows_appended.load();
  const auto ticks = b.board->motion().ticks();
  test::pump_for(500);
  EXPECT_EQ(log.rows_appended.load(), rows) << "no rows while disconnected";
  EXPECT_EQ(b.board->motion().ticks(), ticks);
  EXPECT_EQ(targets(b.sim().received(com)).size(), before.size());

  // The motor is moved meanwhile (or the board reset): the mode stays selected but holds until
  // the user starts it again (no entry action runs again); then the slew limit counts from where
  // the board now reports the motor, so the first target is one step from it, not from the
  // target sent before the outage.
  for (const char* key : {"target1", "pos1", "target2", "pos2"}) b.sim().set(com, key, 900);
  b.board->connect();
  ASSERT_TRUE(test::wait_until([&] { return b.board->feedback_reported(1); }));
  test::pump_for(300);
  EXPECT_EQ(targets(b.commands_after_sync()).size(), before.size()) << "held after the connect";
  b.board->modes().start_motion();
  ASSERT_TRUE(
      test::wait_until([&] { return targets(b.sim().received(com)).size() > before.size(); }));
  const std::vector<Frame> after = targets(b.sim().received(com));
  EXPECT_EQ(after[before.size()].id, 'A');
  // The motion loop's first target (from the raw log: the link may replace a waiting one).
  const std::vector<QueuedTarget> now_queued = queued_targets(raw_log_of(b));
  ASSERT_GT(now_queued.size(), queued.size());
  const QueuedTarget& first = now_queued[queued.size()];
  EXPECT_EQ(first.id, 'A');
  EXPECT_LE(std::abs(first.word - 900), safe_step_for_clip(80) + 4);  // feedback is raw × 4
  EXPECT_EQ(b.board->var_mode.get(), "Sine");
}

// A board that stops reading in Sine and then reads again gets at most one old target per motor
// (the one the driver already held) before fresh ones: the ones produced meanwhile are latest
// wins, not a backlog played back at many times its speed.
TEST(MotionWire, AStalledBoardGetsNoBacklogOfOldTargets) {
  const int com = 65;
  SimBoard b(com);
  ASSERT_TRUE(b.sim_ok()) << b.sim_error();
  UiTicker ticker(*b.board);
  ASSERT_TRUE(b.connect_and_read_back()) << b.arduino;
  b.board->var_mode.set("Sine");
  b.board->modes().on_mode_changed(false);
  test::pump_for(1000);
  ASSERT_TRUE(b.sim().stall(com, 600000));
  const std::vector<Frame> before = b.sim().received(com);
  std::map<char, std::size_t> received_before;
  for (const Frame& f : targets(before)) ++received_before[static_cast<char>(f.id)];
  test::pump_for(2500);
  const qint64 release_ms = QDateTime::currentMSecsSinceEpoch();
  ASSERT_TRUE(b.sim().stall(com, 0));
  test::pump_for(1500);
  b.board->modes().stop_to_monitor();
  const std::vector<Frame> all = b.commands_after_sync();
  const std::vector<QueuedTarget> queued = queued_targets(raw_log_of(b));
  expect_board_got_what_was_not_replaced(all, queued);

  for (const char letter : {'A', 'B'}) {
    const std::vector<QueuedTarget> sent = written(queued, letter);
    int stale = 0, fresh = 0;
    for (std::size_t i = received_before[letter]; i < sent.size(); ++i) {
      // Queued well before the release (a tick is 20 ms): produced while the board was stalled.
      stale += sent[i].ts_ms < release_ms - 100 ? 1 : 0;
      fresh += sent[i].ts_ms >= release_ms + 200 && sent[i].ts_ms < release_ms + 1200 ? 1 : 0;
    }
    EXPECT_LE(stale, 1) << letter << ": old targets the board got after the stall";
    EXPECT_GE(fresh, 25) << letter << ": targets go on at the tick rate (50 a second)";
  }
}

}  // namespace
}  // namespace velmarin

namespace velmarin {
namespace {

// Targets from another program over UDP reach the board as they came, 'A' first.
TEST(MotionWire, UdpTargetsReachTheBoard) {
  const int com = 64;
  const quint16 port = test::free_udp_port();
  ASSERT_NE(port, 0);
  const test::UdpConfigHome config(
      QStringLiteral(R"({"port": %1, "timeout_ms": 100})").arg(port).toUtf8());
  ASSERT_TRUE(config.ok());

  SimBoard b(com);
  ASSERT_TRUE(b.sim_ok()) << b.sim_error();
  UiTicker ticker(*b.board);
  ASSERT_TRUE(b.connect_and_read_back()) << b.arduino;
  b.board->var_mode.set("UDP pass-through");
  b.board->modes().on_mode_changed(false);
  ASSERT_TRUE(test::wait_until([&] { return b.board->udp().bound(); }));
  test::pump_for(200);
  EXPECT_TRUE(b.commands_after_sync().empty()) << "nothing before the first datagram";

  QUdpSocket sender;
  sender.writeDatagram("300,700\n", QHostAddress::LocalHost, port);
  ASSERT_TRUE(b.wait_commands(6));
  sender.writeDatagram("bad", QHostAddress::LocalHost, port);
  sender.writeDatagram("301.9, 2000", QHostAddress::LocalHost, port);
  ASSERT_TRUE(test::wait_until([&] {
    const auto c = b.commands();
    return !c.empty() && word(c.back()) == 1023;
  }));
  test::pump_for(300);  // past the time-out: the last pair is held and still sent
  b.board->modes().stop_to_monitor();
  const std::vector<Frame> sent = targets(b.commands_after_sync());
  ASSERT_GE(sent.size(), 10u);
  QStringList on_the_wire;
  for (const Frame& f : sent) on_the_wire << QStringLiteral("%1%2").arg(QChar(f.id)).arg(word(f));
  const std::string wire_text = on_the_wire.join(u' ').toStdString();
  ASSERT_EQ(sent.front().id, 'A') << wire_text;
  // Each motor's targets in turn: the old value until the newer one, never the old one after it.
  // (A target still waiting when the next tick's arrives is replaced by it, so under load one
  // motor's frame of a pair may never leave: the pairs need not alternate strictly.)
  struct Expected {
    char id;
    int old_value;
    int new_value;
  };
  for (const Expected& e : {Expected{'A', 300, 301}, Expected{'B', 700, 1023}}) {
    bool newer_seen = false;
    for (const Frame& f : sent) {
      if (f.id != e.id) continue;
      if (word(f) == e.new_value) {
        newer_seen = true;
        continue;
      }
      EXPECT_FALSE(newer_seen) << "the newer pair is held, not the old one: " << wire_text;
      EXPECT_EQ(word(f), e.old_value) << e.id << ": " << wire_text;
    }
    EXPECT_TRUE(newer_seen) << e.id << ": " << wire_text;
  }
}

// Three boards in UDP mode share one listener: a datagram carrying all their targets
// ("ints_csv") reaches every board, each with its own pair, and each board's first target frame
// after it carries its pair ('A' first).
TEST(MotionWire, ThreeBoardsInUdpModeEachTakeTheirPair) {
  const quint16 port = test::free_udp_port();
  ASSERT_NE(port, 0);
  const test::UdpConfigHome config(QStringLiteral(R"({"port": %1, "format": "ints_csv",
                         "fields": {"1": [0, 1], "2": [2, 3], "3": [4, 5]}})")
                                       .arg(port)
                                       .toUtf8());
  ASSERT_TRUE(config.ok());
  test::TempLogs logs;
  const std::array<int, 3> coms = {71, 72, 73};
  test::BoardSimProcess sim({"--com", "71", "--com", "72", "--com", "73"});
  ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
  UdpInputs inputs(monotonic_seconds);
  std::vector<std::unique_ptr<BoardController>> boards;
  for (int i = 0; i < 3; ++i) {
    BoardEnvironment env;
    env.udp_inputs = &inputs;
    boards.push_back(std::make_unique<BoardController>(QStringLiteral("Board %1").arg(i + 1), env));
    BoardController& b = *boards.back();
    b.var_mode.set("UDP pass-through");  // not Monitor: no read-back on connect
    b.var_com_num.set(QString::number(coms[i]));
    b.connect();
  }
  // Picked once the links are open: a mode started before a link opens holds until Start.
  ASSERT_TRUE(test::wait_until([&] {
    return std::all_of(boards.begin(), boards.end(),
                       [](const auto& b) { return b->worker() && b->worker()->port_open(); });
  }));
  for (auto& b : boards) b->modes().on_mode_changed(false);
  ASSERT_TRUE(test::wait_until([&] {
    return std::all_of(boards.begin(), boards.end(),
                       [](const auto& b) { return b->udp().bound(); });
  }));

  QUdpSocket sender;
  sender.writeDatagram("101,102,201,202,301,302", QHostAddress::LocalHost, port);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i + 1);
    const int want1 = 100 * (i + 1) + 1;
    // Motor 2's first target may wait for the writer while the next tick's motor 1 target
    // arrives (and is then sent again), so the pair's B need not follow its A at once.
    auto has_b = [&] {
      const std::vector<Frame> t = targets(sim.received(coms[i]));
      return std::any_of(t.begin(), t.end(), [](const Frame& f) { return f.id == 'B'; });
    };
    ASSERT_TRUE(test::wait_until(has_b));
    const std::vector<Frame> sent = targets(sim.received(coms[i]));
    EXPECT_EQ(sent[0].id, 'A');
    EXPECT_EQ(word(sent[0]), want1);
    for (const Frame& f : sent) EXPECT_EQ(word(f), f.id == 'A' ? want1 : want1 + 1) << f.id;
  }
  for (auto& b : boards) {
    b->disconnect();
    b->shutdown_motion();
  }
  inputs.shutdown();
}

}  // namespace
}  // namespace velmarin
