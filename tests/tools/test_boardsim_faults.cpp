// The simulator's switches for a board that reads slowly, stalls or loses answers.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "raw_client.h"

namespace velmarin::test {
namespace {

// Frame i carries i as a big-endian word, so the receiver can tell which frame it holds: i = 1000
// goes out as 0x03, 0xE8. The numbers stay distinct up to n = 65536.
QByteArray numbered_frames(int n) {
  QByteArray bytes;
  for (int i = 0; i < n; ++i) bytes += cmd('D', i >> 8, i & 0xFF);
  return bytes;
}

// Detects a lost, repeated or swapped frame, since each word must equal its index. The size check
// comes first and keeps the indexing in range; the log must hold nothing but the numbered frames.
bool numbered_in_order(const std::vector<Frame>& frames, int n) {
  if (frames.size() != std::size_t(n)) return false;
  for (int i = 0; i < n; ++i) {
    if (frames[std::size_t(i)].word() != i) return false;
  }
  return true;
}

TEST(BoardSim, ASlowReaderTakesEveryFrameInOrder) {
  BoardSimProcess sim({"--com", "7", "--read-bps", "5000"});
  ASSERT_TRUE(sim.ok()) << sim.error();
  RawClient client(sim.link_path(7));
  constexpr int kFrames = 2000;  // 10 000 bytes: about two seconds at 5000 bytes per second
  const auto start = SteadyClock::now();
  ASSERT_TRUE(client.send(numbered_frames(kFrames)));
  ASSERT_TRUE(wait_until([&] { return sim.received(7).size() >= kFrames; }, 30000));
  // A lower bound only: 500 ms below the calculated two seconds, yet far longer than an
  // unthrottled read would need.
  EXPECT_GE(SteadyClock::now() - start, Ms(1500));
  EXPECT_TRUE(numbered_in_order(sim.received(7), kFrames));
}

TEST(BoardSim, AStalledBoardBacksUpTheWritesAndLosesNothing) {
  BoardSimProcess sim({"--com", "7"});
  ASSERT_TRUE(sim.ok()) << sim.error();
  RawClient client(sim.link_path(7));
  ASSERT_TRUE(sim.stall(7, 600000));
  constexpr int kFrames = 30000;  // 150 000 bytes, far more than a pseudo-terminal holds
  // Write without waiting until the port takes no more.
  const QByteArray all = numbered_frames(kFrames);
  qsizetype written = 0;
  // Relies on a non-blocking descriptor: a full port then ends the loop with EAGAIN instead of
  // hanging the test. A write may be partial, so `written` counts bytes and can stop in the middle
  // of a frame.
  while (written < all.size()) {
    const ssize_t n =
        ::write(client.fd(), all.constData() + written, std::size_t(all.size() - written));
    if (n <= 0) break;
    written += n;
  }
  // Checked straight after the loop, before another call can overwrite errno.
  ASSERT_EQ(errno, EAGAIN);
  ASSERT_LT(written, all.size());
  pump_for(200);
  EXPECT_TRUE(sim.received(7).empty());
  ASSERT_TRUE(sim.stall(7, 0));
  // Resumes at the exact byte where the port filled up, so a frame cut there is completed rather
  // than sent twice.
  ASSERT_TRUE(client.send(all.mid(written)));
  ASSERT_TRUE(wait_until([&] { return sim.received(7).size() >= kFrames; }, 30000));
  EXPECT_TRUE(numbered_in_order(sim.received(7), kFrames));
}

TEST(BoardSim, StallReadHoldsEveryOpenBack) {
  BoardSimProcess sim({"--com", "7", "--stall-read", "800"});
  ASSERT_TRUE(sim.ok()) << sim.error();
  // The client closes at the end of each pass, so the second pass shows that the hold applies to a
  // new open too.
  for (int open = 0; open < 2; ++open) {
    SCOPED_TRACE(open);
    const auto opened = SteadyClock::now();
    RawClient client(sim.link_path(7));
    EXPECT_EQ(client.ask('D'), F('D', 1, 144));
    EXPECT_GE(SteadyClock::now() - opened, Ms(780));
  }
}

TEST(BoardSim, DropFirstAnswerLosesOneAnswerPerIdAfterEachOpen) {
  BoardSimProcess sim(
      {"--com", "7", "--drop-first-answer", "DZ", "--com", "8", "--drop-first-answer", "ALL"});
  ASSERT_TRUE(sim.ok()) << sim.error();
  for (int open = 0; open < 2; ++open) {
    SCOPED_TRACE(open);
    RawClient com7(sim.link_path(7));
    EXPECT_TRUE(unanswered(sim, 7, com7, 'D'));
    EXPECT_EQ(com7.ask('D'), F('D', 1, 144));
    EXPECT_EQ(com7.ask('E'), F('E', 1, 164));
    EXPECT_TRUE(unanswered(sim, 7, com7, 'Z'));
    // Only presence is checked, because the loop count depends on the time elapsed.
    EXPECT_TRUE(com7.ask('Z').has_value());
    RawClient com8(sim.link_path(8));
    EXPECT_TRUE(unanswered(sim, 8, com8, 'E'));
    EXPECT_TRUE(unanswered(sim, 8, com8, 'a'));
    // Losses are counted per id: E used up its own above, and the one for `a` in between does not
    // bring it back.
    EXPECT_EQ(com8.ask('E'), F('E', 1, 164));
  }
}

}  // namespace
}  // namespace velmarin::test
