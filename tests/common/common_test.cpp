#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "common/append_file.h"
#include "common/board_number.h"
#include "common/log_dir.h"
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

TEST(AppendFile, AFailedWriteClosesTheFileAndTheNextRowOpensItAgain) {
  QTemporaryDir dir;
  const QString path = dir.filePath("rows.csv");
  const QString moved = dir.filePath("kept.csv");
  // The path is not compared again during the test: only the failure may make it reopen.
  AppendFile file(path, "h\n", std::chrono::hours(1));
  ASSERT_TRUE(file.append("1\n"));

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit full = saved;
  full.rlim_cur = 4;  // the file's size: any further byte fails with EFBIG
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
  const bool written = file.append("2\n");
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(written);
  EXPECT_FALSE(file.is_open());

  ASSERT_TRUE(QFile::rename(path, moved));
  ASSERT_TRUE(file.append("3\n"));
  EXPECT_EQ(contents(path), "h\n3\n");
  EXPECT_EQ(contents(moved), "h\n1\n");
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
