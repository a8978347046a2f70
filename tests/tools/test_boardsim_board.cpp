// The simulator against what a real board does: answers, clipping, cut-out, frames, the EEPROM
// save and the reset when its port is opened.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "raw_client.h"

namespace velmarin::test {
namespace {

struct Step {
  const char* what;
  const char* sim_key;  // "set 7 <key> <value>" first, when not nullptr
  int sim_value;
  QByteArray send;
  char ask;
  std::optional<int> v1;
  int v2;
  bool next_run = false;  // the answer changes with the next PID run: asked until it comes
};

TEST(BoardSim, AnswersLikeARealBoard) {
  BoardSimProcess sim({"--param", "clip1=100", "--com", "7"});
  ASSERT_TRUE(sim.ok()) << sim.error();
  RawClient client(sim.link_path(7));
  ASSERT_TRUE(client.ok());
  const auto z_asked = SteadyClock::now();
  ASSERT_EQ(client.ask('Z'), F('Z', 0, 0));  // the first loop count after boot
  const auto z_answered = SteadyClock::now();
  pump_for(300);
  // The next count covers the time between the two requests, 4000 loops/s over divider 4,
  // bounded by what the test saw from outside.
  const auto before = SteadyClock::now();
  const auto z = client.ask('Z');
  const auto after = SteadyClock::now();
  ASSERT_TRUE(z.has_value());
  const auto loops = [](auto span) { return std::chrono::duration<double>(span).count() * 1000; };
  EXPECT_GE(z->word(), loops(before - z_answered) - 1);
  EXPECT_LE(z->word(), loops(after - z_asked) + 1);

  const QByteArray ena = build_cmd3('e', 'n', 'a');
  const Step steps[] = {
      {"at rest: divider 4, no flag, braked", nullptr, 0, {}, 'a', 64, 0},
      {"motor 2 at rest", nullptr, 0, {}, 'b', 64, 0},
      {"Y carries the same status byte", nullptr, 0, {}, 'Y', 64, 0},
      // Targets are clipped to [clip, 1023 - clip] and reported clipped (x4 in the tool).
      {"target 1000 with clip 100 reads 920", nullptr, 0, cmd('A', 0x03, 0xE8), 'A', {}, 230},
      {"target 10 reads 100", nullptr, 0, cmd('A', 0, 10), 'A', {}, 25},
      // Feedback below Max Limits (40): motor 1 is cut out, flag bit 0, output off.
      {"cut out", "pos1", 10, {}, 'a', 65, 0},
      {"the flag shows in b", nullptr, 0, {}, 'b', 65, 0},
      {"the flag shows in Y", nullptr, 0, {}, 'Y', 65, 0},
      {"a cut-out motor does not move", nullptr, 0, {}, 'A', 10 >> 2, 25},
      {"ena while still outside: cut out again", nullptr, 0, ena, 'a', 65, 0},
      {"back inside and en1: drives again", "pos1", 512, build_cmd3('e', 'n', '1'), 'a', 64, 200,
       true},
      // Above 1023 - 35 for motor 2: bit 1; en2 clears only motor 2.
      {"motor 2 cut out at the top", "pos2", 1000, {}, 'b', 66, 0},
      {"en2 after moving it back: on its target", "pos2", 512, build_cmd3('e', 'n', '2'), 'b', 64,
       0},
      {"PWM frequencies of both timers", nullptr, 0, {}, '~', 16, 20},
      {"a ~ write sets both", nullptr, 0, cmd('~', 25, 31), '~', 25, 31},
      {"divider 12 clamps to 10", nullptr, 0, cmd('Z', 12, 0), 'Y', 160, 0},
      {"divider 0 clamps to 1", nullptr, 0, cmd('Z', 0, 0), 'Y', 16, 0},
      {"divider 4 again", nullptr, 0, cmd('Z', 4, 0), 'Y', 64, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.sim_key != nullptr) {
      ASSERT_EQ(sim.set(7, step.sim_key, step.sim_value), step.sim_value);
    }
    if (!step.send.isEmpty()) {
      ASSERT_TRUE(client.send(step.send));
    }
    std::optional<Frame> got = client.ask(step.ask);
    if (step.next_run) {
      wait_until([&] { return (got = client.ask(step.ask)) && got->v2 == step.v2; });
    }
    ASSERT_TRUE(got.has_value());
    if (step.v1) {
      EXPECT_EQ(got->v1, *step.v1);
    }
    EXPECT_EQ(got->v2, step.v2);
  }

  // A stray start byte or a frame cut short also costs the frame after it.
  ASSERT_TRUE(client.send("[[rdA]" + QByteArray("[A\x05", 3) + rd('B') + rd('D')));
  const auto next = client.read_frames(1, 5000);
  ASSERT_FALSE(next.empty());
  EXPECT_EQ(next.front(), F('D', 1, 144));
}

TEST(BoardSim, FactoryBoardHoldsTheFreshlyFlashedValues) {
  QTemporaryDir dir;
  QFile file(dir.filePath("COM7.eeprom"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("kp1=1000\n");  // erased by the flashing
  file.close();
  BoardSimProcess sim({"--factory", "--com", "7"}, dir.path());
  ASSERT_TRUE(sim.ok()) << sim.error();
  RawClient client(sim.link_path(7));
  const ReadCase cases[] = {
      {'D', F('D', 0, 100)},  {'E', F('E', 1, 164)},  {'G', F('G', 0, 40)},
      {'K', F('K', 0, 40)},   {'N', F('N', 0, 1)},    {'P', F('P', 50, 100)},
      {'Q', F('Q', 50, 100)}, {'S', F('S', 23, 100)}, {'T', F('T', 23, 100)},
      {'V', F('V', 0, 200)},  {'W', F('W', 0, 200)},  {'Y', F('Y', 16, 0)},
      {'~', F('~', 25, 31)},  {'a', F('a', 16, 0)},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(std::string("rd") + c.id);
    EXPECT_EQ(client.ask(c.id), c.answer);
  }
}

TEST(BoardSim, SavKeepsTheBoardBusyThenAnswersWhatArrivedInOrder) {
  BoardSimProcess sim({"--com", "7"});
  ASSERT_TRUE(sim.ok()) << sim.error();
  RawClient client(sim.link_path(7));
  ASSERT_EQ(client.ask('D'), F('D', 1, 144));
  const auto sent = SteadyClock::now();
  ASSERT_TRUE(
      client.send(build_cmd3('s', 'a', 'v') + rd('D') + rd('E') + cmd('G', 0, 7) + rd('G')));
  const std::vector<Frame> frames = client.read_frames(3, 10000);
  const auto answered = SteadyClock::now() - sent;
  EXPECT_EQ(frames, (std::vector<Frame>{F('D', 1, 144), F('E', 1, 164), F('G', 0, 7)}));
  EXPECT_GE(answered, Ms(145));  // nothing before the EEPROM writes are done
  EXPECT_TRUE(QFile::exists(QDir(sim.work_dir()).filePath("COM7.eeprom")));
}

TEST(BoardSim, ResetOnOpenLosesWhatWasNotSaved) {
  // COM7 resets whenever its port is opened; COM8 does not.
  BoardSimProcess sim({"--com", "7", "--reset-on-open", "1000", "--com", "8"});
  ASSERT_TRUE(sim.ok()) << sim.error();
  const auto kp1_after_reopen = [&](int com, const QByteArray& before_close) {
    {
      RawClient client(sim.link_path(com));
      if (!wait_until([&] { return client.ask('D', 200).has_value(); }, 10000)) return -1;
      if (!client.send(cmd('D', 0x03, 0xE8) + before_close)) return -1;
      if (client.ask('D') != F('D', 0x03, 0xE8)) return -1;
    }
    RawClient client(sim.link_path(com));
    // Right after the open the board is still in its boot loader.
    if (com == 7 && !unanswered(sim, com, client, 'E')) return -2;
    if (!wait_until([&] { return client.ask('D', 200).has_value(); }, 10000)) return -1;
    return sim.param(com, "kp1");
  };
  EXPECT_EQ(kp1_after_reopen(7, {}), 400);                          // the applied 1000 is gone
  EXPECT_EQ(kp1_after_reopen(7, build_cmd3('s', 'a', 'v')), 1000);  // saved first: kept
  EXPECT_EQ(kp1_after_reopen(8, {}), 1000);                         // no reset
}

}  // namespace
}  // namespace velmarin::test
