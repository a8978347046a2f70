/*
 * Checks the five-byte frame (0x5B, id, v1, v2, 0x5D) from both sides: the encoders that build it
 * and FrameParser, which finds it in a byte stream. The parser tests feed chunks, gather the
 * frames that each feed() returns and compare them with the expected ones. Because a parser
 * carries an unfinished frame over to its next call, some tests also check buffered(). The split
 * test builds its stream with build_frame, so it depends on the encoder being right.
 */
#include "link/frame.h"

#include <gtest/gtest.h>

#include <random>

namespace velmarin {
namespace {

QByteArray bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(static_cast<char>(v));
  return out;
}

struct FeedCase {
  const char* name;
  std::vector<QByteArray> chunks;  // fed one call each
  std::vector<Frame> frames;       // all frames returned, in order
  QByteArray left;                 // bytes buffered afterwards
};

TEST(FrameParser, EdgeCases) {
  // The byte four places after a start byte decides. In the truncated case the stream is 5B 41 05
  // 5B 42 01 02 5D: that byte is 42 for the first start, so it is given up, and 5D for the second,
  // which gives the frame. In 5B 41 5D 5D 5D the earlier 5D bytes are therefore plain values.
  const std::vector<FeedCase> cases = {
      {"empty feed keeps a partial frame", {bytes({0x5B, 0x41}), {}}, {}, bytes({0x5B, 0x41})},
      {"several frames in one call",
       {bytes({0x5B, 0x41, 1, 2, 0x5D, 0x5B, 0x42, 3, 4, 0x5D})},
       {{0x41, 1, 2}, {0x42, 3, 4}},
       {}},
      {"noise without a start byte is dropped whole", {bytes({0x78, 0x79, 0x7A})}, {}, {}},
      {"stray start byte before a frame",
       {bytes({0x5B, 0x5B, 0x41, 1, 2, 0x5D})},
       {{0x41, 1, 2}},
       {}},
      {"bracket bytes as values",
       {bytes({0x5B, 0x41, 0x5D, 0x5D, 0x5D})},
       {{0x41, 0x5D, 0x5D}},
       {}},
      {"truncated frame then a good one",
       {bytes({0x5B, 0x41, 0x05}), bytes({0x5B, 0x42, 1, 2, 0x5D})},
       {{0x42, 1, 2}},
       {}},
      {"noise before a frame and a tail after it",
       {bytes({1, 2, 3, 0x5B, 0x61, 0, 33, 0x5D, 9, 0x5B, 0x41})},
       {{0x61, 0, 33}},
       bytes({0x5B, 0x41})},
  };
  for (const auto& c : cases) {
    // A new parser for each case, so bytes left over from one cannot reach the next.
    FrameParser parser;
    std::vector<Frame> got;
    for (const auto& chunk : c.chunks) {
      for (const Frame& f : parser.feed(chunk)) got.push_back(f);
    }
    EXPECT_EQ(got, c.frames) << c.name;
    EXPECT_EQ(parser.buffered().toByteArray(), c.left) << c.name;
  }
}

TEST(FrameParser, FrameArrivingByteByByteIsReturnedWithItsFifthByte) {
  FrameParser parser;
  const QByteArray frame = bytes({0x5B, 0x41, 7, 8, 0x5D});
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(parser.feed(frame.mid(i, 1)).empty()) << i;
  EXPECT_EQ(parser.feed(frame.mid(4, 1)), (std::vector<Frame>{{0x41, 7, 8}}));
}

// A valid stream split into two calls at every possible point yields the same frames.
TEST(FrameParser, SplitAnywhereYieldsTheSameFrames) {
  // The stray start byte cannot pass for a frame: the bytes from it on are 5B 5B 41 00 FF, and the
  // fifth is not 5D.
  QByteArray stream = bytes({0x13, 0x5B});  // leading noise and a stray start byte
  std::vector<Frame> expected;
  for (int i = 0; i < 12; ++i) {
    // Frame 3 carries a start byte as v1 and frame 5 an end byte as v2, so some cuts fall right
    // beside brackets that are only values.
    const Frame f{static_cast<std::uint8_t>('A' + i), static_cast<std::uint8_t>(i == 3 ? 0x5B : i),
                  static_cast<std::uint8_t>(i == 5 ? 0x5D : 255 - i)};
    stream += build_frame(f.id, f.v1, f.v2);
    expected.push_back(f);
  }
  for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
    // The second cut starts at the first, so the middle chunk is empty on the first pass; that is
    // the plain split in two. Later passes split the stream in three.
    for (qsizetype cut2 = cut; cut2 <= stream.size(); cut2 += 7) {
      FrameParser parser;
      std::vector<Frame> got = parser.feed(stream.left(cut));
      for (const Frame& f : parser.feed(stream.mid(cut, cut2 - cut))) got.push_back(f);
      for (const Frame& f : parser.feed(stream.mid(cut2))) got.push_back(f);
      ASSERT_EQ(got, expected) << "cuts at " << cut << "," << cut2;
    }
  }
}

TEST(FrameParser, RandomBytesNeverLeaveMoreThanFourBuffered) {
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> len(0, 700);
  // One parser serves the whole run, so whatever a chunk leaves behind meets the next one.
  FrameParser parser;
  qsizetype total = 0;
  while (total < (1 << 20)) {
    QByteArray chunk(len(rng), '\0');
    // Two separate draws: the first makes about 40 in 256 bytes a start byte, otherwise the second
    // picks the value. Evenly spread bytes would seldom begin a frame.
    for (auto& c : chunk) c = static_cast<char>(byte(rng) < 40 ? 0x5B : byte(rng));
    total += chunk.size();
    parser.feed(chunk);
    const QByteArrayView left = parser.buffered();
    // A fifth byte settles whether a start byte opened a frame, so at most four can be waiting.
    ASSERT_LE(left.size(), 4);
    if (!left.isEmpty()) {
      ASSERT_EQ(static_cast<std::uint8_t>(left[0]), kFrameStart);
    }
  }
}

TEST(FrameEncoders, BuildFrameAndCommands) {
  EXPECT_EQ(build_frame(0x41, 2, 0xBC), bytes({0x5B, 0x41, 0x02, 0xBC, 0x5D}));
  // The id is cut to its low byte (0x141 becomes 0x41), while v1 and v2 out of range throw.
  EXPECT_EQ(build_frame(0x141, 0, 0), bytes({0x5B, 0x41, 0, 0, 0x5D}));
  EXPECT_EQ(build_cmd3('r', 'd', 'A'), bytes({0x5B, 0x72, 0x64, 0x41, 0x5D}));
  EXPECT_EQ(build_cmd3('s', 'a', 'v'), QByteArray("[sav]"));
  for (auto [v1, v2] : {std::pair{256, 0}, {0, 256}, {-1, 0}, {0, -1}}) {
    try {
      build_frame(0x41, v1, v2);
      // Reached only when nothing was thrown; without it an accepted value would pass unnoticed.
      ADD_FAILURE() << "accepted " << v1 << "," << v2;
    } catch (const FrameValueError& e) {
      EXPECT_STREQ(e.what(), "v1/v2 must be 0..255");
    }
  }
}

}  // namespace
}  // namespace velmarin
