// The tick log's rows, head and batching, and what happens while its file cannot be written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/log_health.h"
#include "motion/tick_log.h"
#include "support/full_disk.h"

namespace velmarin {
namespace {

QStringList lines_of(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

TickRow sine_row(double ui_t) {
  TickRow r;
  r.ts_ms = 1718000000123;
  r.ui_t = ui_t;
  r.mode = "Sine";
  r.a = 562;
  r.b = 470;
  r.fb1_raw = 130;
  r.fb2_raw = 118;
  r.sent_a = r.sent_b = true;
  return r;
}

TEST(TickLog, RowColumns) {
  EXPECT_EQ(TickLog::format_row(sine_row(12.345)),
            "1718000000123,12.345,Sine,562,470,130,118,10,0,0,,1,1\n")
      << "562/4 = 140.5 rounds to 140, 470/4 = 117.5 to 118";
  TickRow monitor;
  monitor.ts_ms = 5;
  monitor.ui_t = 0.5;
  monitor.mode = "Monitor";
  monitor.fb1_raw = 7;
  monitor.fb2_raw = 9;
  monitor.suppress_reason = "monitor";
  EXPECT_EQ(TickLog::format_row(monitor), "5,0.500,Monitor,,,7,9,,,0,monitor,0,0\n");
  TickRow hold = sine_row(1.0);
  hold.holding = true;
  hold.suppress_reason = "udp_timeout_hold_last";
  hold.a = 0;
  hold.fb1_raw = 3;
  EXPECT_EQ(TickLog::format_row(hold),
            "1718000000123,1.000,Sine,0,470,3,118,-3,0,1,udp_timeout_hold_last,1,1\n");
}

TEST(TickLog, WritesInHalfSecondBatchesWithTheHeadOnlyForAnEmptyFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("tick_log_Board_2.csv");
  {
    TickLog log(path, "2");
    for (int i = 0; i < 25; ++i) log.append(sine_row(i * 0.02));  // up to 0.48 s
    EXPECT_FALSE(QFile::exists(path)) << "nothing written before 0.5 s";
    log.append(sine_row(0.5));
    const QStringList lines = lines_of(path);
    ASSERT_EQ(lines.size(), 2 + 26);
    EXPECT_EQ(lines[0], "# TICK log: board=Board_2");
    EXPECT_EQ(lines[1],
              "ts_ms,ui_t_s,mode,A_10b,B_10b,fb1_raw,fb2_raw,err1_raw,err2_raw,holding,"
              "suppress_reason,sentA,sentB");
    EXPECT_EQ(log.buffered(), 0u);
    // 200 rows go out at once even within half a second.
    for (int i = 0; i < 200; ++i) log.append(sine_row(0.6));
    EXPECT_EQ(lines_of(path).size(), 2 + 26 + 200);
  }
  // A later run appends without a second head.
  TickLog again(path, "2");
  again.append(sine_row(1.0));
  const QStringList lines = lines_of(path);
  EXPECT_EQ(lines.size(), 2 + 26 + 200 + 1);
  EXPECT_EQ(lines.filter("# TICK").size(), 1);
  // An empty file gets one.
  const QString empty = dir.filePath("empty.csv");
  QFile(empty).open(QIODevice::WriteOnly);
  TickLog fresh(empty, "3");
  fresh.append(sine_row(0.7));
  EXPECT_EQ(lines_of(empty).value(0), "# TICK log: board=Board_3");
}

TEST(TickLog, RowsWaitWhileTheFileCannotBeOpenedAndAreWrittenInOrderLater) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("blocked");
  const QString path = folder + "/tick.csv";
  TickLog log(path, "1");  // the folder does not exist yet: every open fails
  for (int i = 0; i < 300; ++i) log.append(sine_row(1.0 + i * 0.02));
  EXPECT_EQ(log.buffered(), 300u);
  ASSERT_TRUE(QDir().mkpath(folder));
  TickRow last = sine_row(20.0);
  last.mode = "last";
  log.append(last);
  const QStringList lines = lines_of(path);
  ASSERT_EQ(lines.size(), 2 + 301);
  EXPECT_TRUE(lines.last().contains(",last,"));
  EXPECT_TRUE(lines[2].startsWith("1718000000123,1.000,"));
}

TEST(TickLog, KeepsTheNewestRowsAndStatesTheGapWhenUnwritableForLong) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("blocked");
  TickLog log(folder + "/tick.csv", "1");
  const int extra = 123;
  for (int i = 0; i < static_cast<int>(TickLog::kMaxRows) + extra; ++i) {
    TickRow r = sine_row(1.0);
    r.ts_ms = i;
    log.append(r);
  }
  EXPECT_EQ(log.buffered(), TickLog::kMaxRows);
  EXPECT_EQ(log.dropped(), extra);
  ASSERT_TRUE(QDir().mkpath(folder));
  TickRow r = sine_row(2.0);
  r.ts_ms = -1;
  log.append(r);
  const QStringList lines = lines_of(folder + "/tick.csv");
  ASSERT_EQ(lines.size(), 2 + 1 + static_cast<int>(TickLog::kMaxRows));
  // The row that found the file writable again pushed one more of the oldest out.
#ifdef _WIN32
  const QString missing_folder = QStringLiteral("Path not found.");  // the system's own words
#else
  const QString missing_folder = QStringLiteral("No such file or directory");
#endif
  EXPECT_EQ(lines[2], QString("# dropped %1 rows (%2)").arg(extra + 1).arg(missing_folder));
  EXPECT_TRUE(lines[3].startsWith(QString::number(extra + 1) + ","))
      << "the oldest rows went, the newest stayed";
  EXPECT_EQ(log.dropped(), 0);
}

#ifndef _WIN32
// The disk fills part-way through a batch: the part is cut back, the rows wait, and once the disk
// takes them every row is in the file once, whole and in order.
TEST(TickLog, ABatchTheDiskCutsShortLeavesNoTornRowAndIsWrittenLater) {
  QTemporaryDir dir;
  const QString path = dir.filePath("tick.csv");
  TickLog log(path, "1");
  log.append(sine_row(0.6));  // the head and one row
  const QByteArray before = [&] {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  ASSERT_FALSE(before.isEmpty());
  const int failing = log_trouble().failing;
  {
    test::FileSizeLimit limit(before.size() + 30);  // half a row
    ASSERT_TRUE(limit.ok());
    for (int i = 1; i <= 5; ++i) log.append(sine_row(1.0 + i));  // each tick tries again
    EXPECT_EQ(log.buffered(), 5u);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(log_trouble().failing, failing + 1);
    EXPECT_EQ(log_trouble().reason, "File too large");
  }
  log.append(sine_row(10.0));
  const QStringList lines = lines_of(path);
  ASSERT_EQ(lines.size(), 2 + 7);
  const QStringList times = {"0.600", "2.000", "3.000", "4.000", "5.000", "6.000", "10.000"};
  for (int i = 0; i < times.size(); ++i) {
    EXPECT_EQ(lines[2 + i].section(',', 1, 1), times[i]);
    EXPECT_EQ(lines[2 + i].count(','), 12);
  }
  EXPECT_EQ(log_trouble().failing, failing);
}
#endif

TEST(TickLog, DisabledDropsRows) {
  QTemporaryDir dir;
  TickLog log(dir.filePath("t.csv"), "1");
  log.enabled = false;
  log.append(sine_row(5.0));
  EXPECT_EQ(log.buffered(), 0u);
  EXPECT_FALSE(QFile::exists(dir.filePath("t.csv")));
}

}  // namespace
}  // namespace velmarin
