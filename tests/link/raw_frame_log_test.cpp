/*
 * Checks the CSV file in which a board's frames are logged: its name, its two header lines, its
 * rows, and its behaviour with several threads or an unusable directory. The tests write through
 * RawFrameLog and read the file back with lines_of(). TempLogs comes before the log in each test
 * that writes, so the rows land in a temporary directory.
 */
#include "link/raw_frame_log.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <thread>

#include "link/frame.h"
#include "support/temp_logs.h"

namespace velmarin {
namespace {

QList<QByteArray> lines_of(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QList<QByteArray> lines = f.readAll().split('\n');
  // The newline that ends the last row leaves an empty piece after the split, which would count as
  // a row.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

TEST(RawFrameLog, HeaderOnceThenOneRowPerFrame) {
  test::TempLogs logs;
  RawFrameLog log("Board 2");
  EXPECT_EQ(QFileInfo(log.path()).fileName(), "targets_raw_log_Board_2.csv");
  log.write("TXQ", build_frame('D', 1, 2));
  log.write("RX", build_frame(0xE9, 0, 255));  // id >= 128 is written as its UTF-8 character
  log.write("POLL", QByteArray("[rd]"));       // shorter than a frame: not logged
  RawFrameLog again("Board 2");                // a second writer of the same file adds no header
  again.write("TX_DROP", build_cmd3('s', 'a', 'v'));

  const auto lines = lines_of(log.path());
  // Two header lines and three rows: the POLL bytes and the second writer's header must not
  // appear.
  ASSERT_EQ(lines.size(), 5);
  EXPECT_EQ(lines[0], "# TARGET log: board=Board_2");
  EXPECT_EQ(lines[1], "ts_ms,kind,id,v1,v2,word");
  // The word column is v1 * 256 + v2: 1 * 256 + 2 = 258, and for "sav" 97 * 256 + 118 = 24950.
  const QList<QByteArray> expected_tails = {",TXQ,D,1,2,258", ",RX,\xC3\xA9,0,255,255",
                                            ",TX_DROP,s,97,118,24950"};
  for (int i = 0; i < 3; ++i) {
    const QByteArray& row = lines[2 + i];
    EXPECT_TRUE(row.endsWith(expected_tails[i])) << row.constData();
    bool ok = false;
    // The stamp counts milliseconds since 1970, so a value in seconds would fall far below this
    // bound.
    EXPECT_GT(row.left(row.indexOf(',')).toLongLong(&ok), 1'600'000'000'000LL);
    EXPECT_TRUE(ok);
  }
}

TEST(RawFrameLog, BoardNumberComesFromTheFirstDigitRun) {
  // Without digits the number is 1, only the first run counts (12, not 3), and leading zeros go
  // (007 becomes 7).
  const std::vector<std::pair<QString, QString>> cases = {
      {"Board 1", "targets_raw_log_Board_1.csv"},
      {"Left rig", "targets_raw_log_Board_1.csv"},
      {"Board 12 (spare 3)", "targets_raw_log_Board_12.csv"},
      {"Board 007", "targets_raw_log_Board_7.csv"},
  };
  for (const auto& [name, file] : cases) EXPECT_EQ(RawFrameLog::file_name_for(name), file) << name;
}

TEST(RawFrameLog, UnwritableDirectoryIsIgnored) {
  test::TempLogs logs;
  set_log_dir(logs.file("missing/deeper"));
  RawFrameLog log("Board 1");
  log.write("TXQ", build_frame('A', 1, 2));  // must neither throw nor create anything
  EXPECT_FALSE(QFileInfo::exists(log.path()));
}

TEST(RawFrameLog, ConcurrentWritersNeverSplitRows) {
  test::TempLogs logs;
  RawFrameLog log("Board 3");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&log, t] {
      for (int i = 0; i < 200; ++i) log.write("TXQ", build_frame('A' + t, i % 256, t));
    });
  }
  for (auto& th : threads) th.join();
  const auto lines = lines_of(log.path());
  // Two header lines plus 4 threads times 200 rows. A row has six columns, so a split or merged
  // one shows up below as a wrong number of commas.
  ASSERT_EQ(lines.size(), 2 + 800);
  EXPECT_EQ(lines[0], "# TARGET log: board=Board_3");
  for (int i = 2; i < lines.size(); ++i) ASSERT_EQ(lines[i].count(','), 5) << lines[i].constData();
}

}  // namespace
}  // namespace velmarin
