#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/full_disk.h"

#include "common/append_file.h"
#include "common/board_number.h"
#include "common/log_dir.h"
#include "common/log_health.h"
#include "common/observable_text.h"
#include "common/rounding.h"

namespace velmarin {
namespace {

TEST(LogDir, CreatesLogsOrFallsBackToTheBaseFolder) {
  QTemporaryDir base;
  EXPECT_EQ(init_log_dir(base.path()), QDir(base.path()).filePath("logs"));
  EXPECT_TRUE(QDir(base.filePath("logs")).exists());
  EXPECT_EQ(log_path("x.log"), QDir(base.filePath("logs")).filePath("x.log"));

  QTemporaryDir blocked;  // a file named "logs" where the folder should go
  QFile file(blocked.filePath("logs"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  EXPECT_EQ(init_log_dir(blocked.path()), QDir(blocked.path()).absolutePath());
  set_log_dir("logs");
}

TEST(AppendFile, HeaderOnlyIntoAnEmptyFileAndFailuresReported) {
  QTemporaryDir dir;
  const QString path = dir.filePath("rows.csv");
  EXPECT_TRUE(append_to_file(path, "1\n", "h\n"));
  EXPECT_TRUE(append_to_file(path, "2\n", "h\n"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("h\n1\n2\n"));
  EXPECT_FALSE(append_to_file(dir.filePath("no/such/dir/rows.csv"), "x"));
}

QByteArray contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

#ifndef _WIN32
TEST(AppendFile, EachRowIsInTheFileOnReturnAndAnEmptiedFileGetsItsHeaderAgain) {
  QTemporaryDir dir;
  const QString path = dir.filePath("rows.csv");
  AppendFile file(path, "h\n", std::chrono::milliseconds(0));
  QByteArray expected = "h\n";
  for (const char* row : {"1\n", "2\n", "3\n"}) {
    ASSERT_TRUE(file.append(row));
    expected += row;
    EXPECT_EQ(contents(path), expected);  // read through another descriptor, nothing held back
  }
  ASSERT_TRUE(QFile(path).resize(0));
  ASSERT_TRUE(file.append("4\n"));
  EXPECT_EQ(contents(path), "h\n4\n");
}

TEST(AppendFile, AFileDeletedOrMovedAwayIsReplacedByANewOne) {
  for (const bool rename : {false, true}) {
    SCOPED_TRACE(rename ? "renamed" : "deleted");
    QTemporaryDir dir;
    const QString path = dir.filePath("rows.csv");
    const QString moved = dir.filePath("kept.csv");
    AppendFile file(path, "h\n", std::chrono::milliseconds(0));
    ASSERT_TRUE(file.append("1\n"));
    ASSERT_TRUE(rename ? QFile::rename(path, moved) : QFile::remove(path));
    ASSERT_TRUE(file.append("2\n"));
    EXPECT_EQ(contents(path), "h\n2\n");
    if (rename) {
      EXPECT_EQ(contents(moved), "h\n1\n");
    }
  }
}

// A full disk through the file size limit: a write that crosses it is cut short (a torn row, if
// nothing cut it back), the next one fails.
TEST(AppendFile, ARowIsWrittenWholeOrNotAtAllAndTheGapIsStatedWhenWritingWorksAgain) {
  QTemporaryDir dir;
  const QString path = dir.filePath("rows.csv");
  const QString moved = dir.filePath("kept.csv");
  // The path is not compared again during the test: only the failure may make it reopen.
  AppendFile file(path, "h\n", std::chrono::hours(1));
  ASSERT_TRUE(file.append("1\n"));
  const int failing = log_trouble().failing;  // other tests may leave a failed log behind
  {
    test::FileSizeLimit limit(6);  // "h\n1\n" and two bytes more
    ASSERT_TRUE(limit.ok());
    EXPECT_FALSE(file.append("22222\n"));  // two bytes would fit: cut back, not torn
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(contents(path), "h\n1\n");
  }
  EXPECT_EQ(file.dropped(), 1);
  const LogTroubleState trouble = log_trouble();
  EXPECT_TRUE(trouble.troubled);
  EXPECT_EQ(trouble.failing, failing + 1);
  EXPECT_EQ(trouble.reason, "File too large");

  ASSERT_TRUE(file.append("4\n"));
  EXPECT_EQ(contents(path), "h\n1\n# dropped 1 rows (File too large)\n4\n");
  EXPECT_EQ(log_trouble().failing, failing);

  // A file that cannot be opened: its rows are counted too, and the new file gets its header
  // before the gap is stated.
  {
    test::FileSizeLimit limit(0);
    ASSERT_TRUE(limit.ok());
    EXPECT_FALSE(file.append("5\n"));
  }
  ASSERT_TRUE(QFile::rename(path, moved));
  ASSERT_TRUE(file.append("6\n"));
  EXPECT_EQ(contents(path), "h\n# dropped 1 rows (File too large)\n6\n");
}

// Counted from what the process already holds: other tests may leave a failed log behind.
TEST(LogTrouble, TheStateLastsWhileAnyLogFailsAndFadesWhenNoneFailsAnyMore) {
  const int before = log_trouble().failing;
  {
    LogTrouble a;
    LogTrouble b;
    a.set("No space left on device");
    a.set("No space left on device");  // one log counts once
    b.set("Permission denied");
    EXPECT_EQ(log_trouble().failing, before + 2);
    EXPECT_TRUE(log_trouble().troubled);
    EXPECT_EQ(log_trouble().reason, "Permission denied");
    b.clear();
    EXPECT_EQ(log_trouble().failing, before + 1);
    // A log that failed and is not written again: still counted, but no longer news.
    const auto later = std::chrono::steady_clock::now() + kLogTroubleHold;
    EXPECT_FALSE(log_trouble(later).troubled);
    a.set("Input/output error");
    EXPECT_TRUE(log_trouble().troubled);
  }  // a log that goes away takes its part along
  EXPECT_EQ(log_trouble().failing, before);
}

int open_descriptors() {
  return static_cast<int>(
      QDir("/proc/self/fd")
          .entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files | QDir::Dirs)
          .size());
}

TEST(AppendFile, WritersByPathShareOneFileAndUnheldFilesDoNotPileUp) {
  QTemporaryDir dir;
  const int before = open_descriptors();
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(append_to_file(dir.filePath(QStringLiteral("f%1.log").arg(i)), "x\n", "h\n"));
  }
  EXPECT_LE(open_descriptors() - before, 40);

  const QString path = dir.filePath("shared.log");
  const auto held = shared_log_file(path, "h\n");
  ASSERT_TRUE(held->append("1\n"));
  for (int i = 0; i < 200; ++i) append_to_file(dir.filePath(QStringLiteral("g%1.log").arg(i)), "x");
  ASSERT_TRUE(append_to_file(path, "2\n", "h\n"));
  EXPECT_EQ(contents(path), "h\n1\n2\n");
  EXPECT_EQ(shared_log_file(path).get(), held.get());
}
#endif

TEST(Rounding, TiesGoToTheEvenNeighbour) {
  const std::vector<std::pair<double, double>> cases = {{2.5, 2}, {3.5, 4},     {-2.5, -2},
                                                        {0.5, 0}, {1.5, 2},     {2.4, 2},
                                                        {2.6, 3}, {-0.4, -0.0}, {65534.5, 65534}};
  for (auto [x, r] : cases) EXPECT_EQ(round_half_even(x), r) << x;
}

TEST(BoardNumber, FirstDigitRun) {
  const std::vector<std::pair<QString, QString>> cases = {{"Board 1", "1"}, {"Board 3", "3"},
                                                          {"rig", "1"},     {"", "1"},
                                                          {"B2 x9", "2"},   {"Board 000", "0"}};
  for (const auto& [name, n] : cases) EXPECT_EQ(board_number(name), n) << name;
}

TEST(ObservableText, NotifiesEveryWriteEvenOfTheSameText) {
  ObservableText value("7");
  QStringList seen;
  QObject::connect(&value, &ObservableText::written, [&](const QString& t) { seen << t; });
  value.set("7");
  value.set("8");
  EXPECT_EQ(seen, (QStringList{"7", "8"}));
  EXPECT_EQ(value.get(), "8");
}

}  // namespace
}  // namespace velmarin
