// Every save of a user's file on a disk that fills up part-way: the old file stays byte for byte,
// nothing is left beside it, and the failure says the system's reason.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "board/board_set.h"
#include "common/whole_file.h"
#include "firmware/firmware_files.h"
#include "firmware/safe_extract.h"
#include "profiles/all_boards_ini.h"
#include "support/full_disk.h"
#include "support/scripted_prompter.h"
#include "support/temp_logs.h"
#include "support/zip_fixture.h"

#ifndef _WIN32

namespace velmarin {
namespace {

QByteArray read_file(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool write_file(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

// Larger than the limit or the free space, so no write of it can succeed.
QByteArray big_content() {
  QByteArray bytes;
  for (int i = 0; i < 100000; ++i) bytes.append(char('a' + i % 26));
  return bytes;
}

// One way of saving over `old_file` (the folder of which is `folder`); returns the error shown,
// empty when it claims success.
struct SaveCase {
  const char* what;
  const char* old_file;  // relative to the folder
  std::function<QString(const QString& folder, const QString& sources)> save;
};

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sources_.isValid());
    ASSERT_TRUE(write_file(sources_.filePath("bundle.bin"), big_content()));
    ASSERT_TRUE(test::write_zip(sources_.filePath("bundle.zip"), {{"INSTALL.md", big_content()}}));
  }

  QString save_ini(const QString& path) {
    prompter_.clear();
    if (ini_.save_all_profiles_to(path)) return {};
    return prompter_.asked.empty() ? QStringLiteral("<no message>") : prompter_.asked[0].text;
  }

  std::vector<SaveCase> cases() {
    return {
        {"the helper", "old.bin",
         [](const QString& folder, const QString&) {
           return replace_file(folder + "/old.bin", big_content());
         }},
        {"Save INI (ALL boards)", "old.ini",
         [this](const QString& folder, const QString&) {
           // Three boards' profile: well over the limit below.
           return save_ini(folder + "/old.ini");
         }},
        {"Download bundled ZIP", "old.zip",
         [](const QString& folder, const QString& sources) {
           return copy_file_bytes(sources + "/bundle.bin", folder + "/old.zip");
         }},
        {"firmware extraction", "SMC3/INSTALL.md",
         [](const QString& folder, const QString& sources) {
           const ExtractResult r = extract_zip_safely(sources + "/bundle.zip", folder + "/SMC3");
           return r.ok ? QString() : r.error;
         }},
    };
  }

  // Runs every case in `folder`, where `fail` makes writes fail with `reason`.
  void run_all(const QString& folder, const std::function<void()>& start_failing,
               const std::function<void()>& stop_failing, const char* reason) {
    const QByteArray old = "the user's old file\n";
    ASSERT_TRUE(QDir().mkpath(folder + "/SMC3"));
    for (const SaveCase& c : cases()) ASSERT_TRUE(write_file(folder + "/" + c.old_file, old));
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden);
    const QStringList before_smc3 = QDir(folder + "/SMC3").entryList(QDir::AllEntries);
    for (const SaveCase& c : cases()) {
      SCOPED_TRACE(c.what);
      start_failing();
      const QString error = c.save(folder, sources_.path());
      stop_failing();
      EXPECT_TRUE(error.contains(QLatin1String(reason))) << error.toStdString();
      EXPECT_EQ(read_file(folder + "/" + c.old_file), old);
      EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden), before) << "no leftovers";
      EXPECT_EQ(QDir(folder + "/SMC3").entryList(QDir::AllEntries), before_smc3);
    }
  }

  test::TempLogs logs_;
  test::ScriptedPrompter prompter_;
  BoardSet set_{&prompter_, "en"};
  AllBoardsIni ini_{set_, prompter_, "Velmarin", "2.0.0"};
  QTemporaryDir sources_;
};

TEST_F(FullDisk, AFileSizeLimitFailsEverySaveAndKeepsTheOldFile) {
  QTemporaryDir dir;
  std::unique_ptr<test::FileSizeLimit> limit;
  run_all(
      dir.path(), [&] { limit = std::make_unique<test::FileSizeLimit>(512); },
      [&] { limit.reset(); }, "File too large");
}

TEST_F(FullDisk, ASmallDiskThatIsFullFailsEverySaveAndKeepsTheOldFile) {
  test::SmallDisk disk;
  if (!disk.mounted())
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << disk.error().toStdString();
  run_all(
      disk.path(), [&] { disk.fill(); }, [&] { QFile::remove(disk.file(".filler")); },
      "No space left on device");
}

}  // namespace
}  // namespace velmarin

#endif
