#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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
