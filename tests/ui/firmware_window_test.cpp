/*
 * Exercises the firmware window and the text that tells which firmware source is in use. The
 * window works on a temporary program folder with a small archive, while a scripted prompter and a
 * recording callback take the place of message boxes, file dialogs and the file manager. Tests
 * click buttons by caption, then compare the recorded prompts in order and the files left on disk.
 * Expected texts are literal, so a change of wording in the window must be repeated here.
 */
#include "app/firmware_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTemporaryDir>

#include "support/scripted_prompter.h"
#include "support/zip_fixture.h"

namespace velmarin {
namespace {

// Creates the parent folders first, since QFile does not, and reports a short write as failure.
bool write_file(const QString& path, const QByteArray& content) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// An unreadable file gives an empty array, so a comparison with known content fails instead of
// stopping the test.
QByteArray read_file(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(FirmwareInfo, SourceLinesForEachDetection) {
  const OverrideDetection missing{OverrideStatus::kMissing, {}};
  // The path is absolute but the text shows its last part: "/x/SMC3/Mine.ino" becomes "Detected:
  // Mine.ino".
  const OverrideDetection ok{OverrideStatus::kOk, "/x/SMC3/Mine.ino"};
  const OverrideDetection none{OverrideStatus::kNoIno, {}};
  const OverrideDetection many{OverrideStatus::kMultipleIno, {}};
  // A missing folder and a folder without a sketch read the same, as plain bundled firmware.
  // Several sketches add the line about an invalid override. The cases refer to the detections
  // above, which must outlive the array.
  struct Case {
    const OverrideDetection& d;
    const char* lang;
    const char* text;
  } cases[] = {
      {missing, "en", "Source: Bundled (v1.3.5)"},
      {missing, "pl", "Źródło: Wbudowany (v1.3.5)"},
      {ok, "en", "Source: Override (./SMC3/)\nDetected: Mine.ino"},
      {ok, "pl", "Źródło: Override (./SMC3/)\nWykryto: Mine.ino"},
      {none, "en", "Source: Bundled (v1.3.5)"},
      {many, "en", "Source: Bundled (v1.3.5)\nOverride invalid — using bundled firmware"},
      {many, "pl",
       "Źródło: Wbudowany (v1.3.5)\nOverride niepoprawny — używam firmware wbudowanego"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(firmware_info_text(c.d, c.lang), QString::fromUtf8(c.text)) << c.text;
  }
}

// Only the archive exists after SetUp(); the override folder is left for the tests or the window
// to create.
class FirmwareWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both paths lie below "prog", one level down from the temporary root, so that a file written
    // outside the program folder still lands where a test can find it.
    paths_.override_folder = root_.filePath("prog/SMC3");
    paths_.archive = root_.filePath("prog/data/SMC3Velmarin_v1.3.5.zip");
    ASSERT_TRUE(test::write_zip(paths_.archive,
                                {{"INSTALL.md", "guide"}, {"INSTALL_pl.md", "instrukcja"}}));
  }
  // Opens the window as the Help menu would, with boxes and the file manager recorded.
  std::unique_ptr<FirmwareWindow> open(const char* lang = "en") {
    // The services hold a pointer to the prompter and a callback that uses the fixture, so a
    // window must not outlive the test.
    FirmwareWindow::Services services;
    services.prompter = &prompter_;
    services.open_folder = [this](const QString& f) { opened_ << f; };
    auto w = std::make_unique<FirmwareWindow>(
        nullptr, lang, paths_,
        [lang](const QString&) { return QString(lang == std::string("pl") ? "Zamknij" : "Close"); },
        services);
    // The unique_ptr owns the window. With delete-on-close left on, closing the window would free
    // it and the pointer would free it again.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    return w;
  }
  // Captions must match exactly and in the window's language; the result is null otherwise, and
  // the tests click it without asking.
  static QPushButton* button(QWidget* w, const QString& text) {
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
      if (b->text() == text) return b;
    }
    return nullptr;
  }

  QTemporaryDir root_;
  FirmwarePaths paths_;
  test::ScriptedPrompter prompter_;
  QStringList opened_;
};

TEST_F(FirmwareWindowTest, LayoutAndTextsInBothLanguages) {
  struct Case {
    const char* lang;
    const char* title;
    QStringList buttons;
    const char* notice;
  } cases[] = {
      {"en",
       "SMC3 Firmware (INO)",
       {"Open SMC3 folder", "Export bundled to ./SMC3/", "Download bundled ZIP", "Close"},
       "Firmware is distributed as-is. You are responsible for compatibility and flashing."},
      {"pl",
       "Firmware SMC3 (INO)",
       {"Otwórz folder SMC3", "Eksportuj wbudowane do ./SMC3/", "Pobierz wbudowany ZIP", "Zamknij"},
       "Firmware jest dostarczany „as-is”. Użytkownik odpowiada za kompatybilność i wgranie."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    auto w = open(c.lang);
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.title));
    // As wide as ever and no taller than what it shows: no empty band above Close.
    EXPECT_EQ(w->width(), 760);
    // The 8 pixels are slack over the layout's own wish; a window taller than that would show an
    // empty band.
    EXPECT_LE(w->height(), w->layout()->sizeHint().height() + 8);
    EXPECT_LT(w->height(), 300);
    EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
    // A default detection yields the same text as a missing folder, which is the state SetUp()
    // leaves.
    EXPECT_EQ(w->info_text(), firmware_info_text({}, c.lang));  // no SMC3 folder yet
    QStringList captions;
    for (QPushButton* b : w->findChildren<QPushButton*>()) captions << b->text();
    // The captions are compared as a list, so their order counts as well as their wording.
    EXPECT_EQ(captions, c.buttons);
    // The label is found by object name, so that its text can be checked separately.
    auto* notice = w->findChild<QLabel*>(QStringLiteral("firmware_notice"));
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text(), QString::fromUtf8(c.notice));
    EXPECT_TRUE(notice->wordWrap());
    EXPECT_LE(notice->maximumWidth(), 720);
  }
}

TEST_F(FirmwareWindowTest, TheSourceLineFollowsTheOverrideFolderAtOpening) {
  ASSERT_TRUE(write_file(paths_.override_folder + "/a.ino", "x"));
  ASSERT_TRUE(write_file(paths_.override_folder + "/b.ino", "x"));
  // Two sketches, neither named SMC3.ino, leave the choice open, and the bundled firmware is used.
  // The window lives for this statement alone, so the next open() has to look at the folder again.
  EXPECT_EQ(open()->info_text(),
            "Source: Bundled (v1.3.5)\nOverride invalid — using bundled firmware");
  // With three sketches present the one named SMC3.ino decides, and the override becomes valid
  // although a.ino and b.ino are still there.
  ASSERT_TRUE(write_file(paths_.override_folder + "/SMC3.ino", "x"));
  EXPECT_EQ(open()->info_text(), "Source: Override (./SMC3/)\nDetected: SMC3.ino");
}

TEST_F(FirmwareWindowTest, OpenFolderCreatesItFirst) {
  auto w = open();
  button(w.get(), "Open SMC3 folder")->click();
  // The folder did not exist before the click, so the window must have made it before handing it
  // to the callback.
  EXPECT_TRUE(QFileInfo(paths_.override_folder).isDir());
  EXPECT_EQ(opened_, QStringList{paths_.override_folder});
}

TEST_F(FirmwareWindowTest, ExportTwiceReplacesTheFilesAndSaysSo) {
  auto w = open();
  button(w.get(), "Export bundled to ./SMC3/")->click();
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0].kind, "information");
  EXPECT_EQ(prompter_.asked[0].title, "SMC3 Firmware (INO)");
  EXPECT_EQ(prompter_.asked[0].text, "Exported to ./SMC3/");
  EXPECT_EQ(read_file(paths_.override_folder + "/INSTALL.md"), "guide");

  // The file is altered between the exports; otherwise it would read "guide" even if the second
  // export wrote nothing.
  ASSERT_TRUE(write_file(paths_.override_folder + "/INSTALL.md", "changed"));
  button(w.get(), "Export bundled to ./SMC3/")->click();
  ASSERT_EQ(prompter_.asked.size(), 2u);
  EXPECT_EQ(prompter_.asked[1].text, "Exported to ./SMC3/");  // no question before replacing
  EXPECT_EQ(read_file(paths_.override_folder + "/INSTALL.md"), "guide");
}

TEST_F(FirmwareWindowTest, MissingArchiveFailsBothWaysWithTheWindowsTitle) {
  ASSERT_TRUE(QFile::remove(paths_.archive));
  for (const char* lang : {"en", "pl"}) {
    SCOPED_TRACE(lang);
    // Comparing with a std::string compares the characters; two const char pointers would be
    // compared by address.
    const bool pl = lang == std::string("pl");
    // The records of the previous language are dropped, so indexes 0 and 1 again mean the export
    // and the download.
    prompter_.clear();
    auto w = open(lang);
    button(w.get(), pl ? "Eksportuj wbudowane do ./SMC3/" : "Export bundled to ./SMC3/")->click();
    button(w.get(), pl ? "Pobierz wbudowany ZIP" : "Download bundled ZIP")->click();
    ASSERT_EQ(prompter_.asked.size(), 2u);  // no save dialog for a missing archive
    EXPECT_EQ(prompter_.asked[0].kind, "warning");
    EXPECT_EQ(prompter_.asked[0].title, w->windowTitle());
    // The opening words follow the window's language, while the reason after the colon is English
    // in both.
    EXPECT_TRUE(prompter_.asked[0].text.startsWith(pl ? "Eksport nieudany: archive not found"
                                                      : "Export failed: archive not found"))
        << prompter_.asked[0].text.toStdString();
    EXPECT_EQ(prompter_.asked[1].kind, "warning");
    EXPECT_EQ(prompter_.asked[1].title, w->windowTitle());
    EXPECT_EQ(prompter_.asked[1].text,
              QString::fromUtf8(pl ? "Nie znaleziono wbudowanego ZIP." : "Bundled ZIP not found."));
  }
}

TEST_F(FirmwareWindowTest, AHostileArchiveIsReportedAndWritesNothingOutside) {
  // One ordinary entry is mixed with a path that climbs out and a link that leads out. From
  // prog/SMC3, "../../escaped.txt" would land in the temporary root, inside the area searched
  // below.
  ASSERT_TRUE(test::write_zip(
      paths_.archive,
      {{"INSTALL.md", "guide"}, {"../../escaped.txt", "x"}, {"link", "/etc", true}}));
  auto w = open();
  button(w.get(), "Export bundled to ./SMC3/")->click();
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0].kind, "warning");
  EXPECT_TRUE(prompter_.asked[0].text.startsWith("Export failed: unsafe entries refused"));
  EXPECT_TRUE(prompter_.asked[0].text.contains("../../escaped.txt"));
  EXPECT_TRUE(prompter_.asked[0].text.contains("link (link leading out of the folder)"));
  QStringList everything;
  // QDir::System makes the listing include links whose target is missing, which would otherwise go
  // unnoticed.
  QDirIterator it(root_.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) everything << QDir(root_.path()).relativeFilePath(it.next());
  everything.sort();
  // The override folder exists but is empty: one refused entry stops the whole export, so the
  // ordinary INSTALL.md is not written either.
  EXPECT_EQ(everything,
            (QStringList{"prog", "prog/SMC3", "prog/data", "prog/data/SMC3Velmarin_v1.3.5.zip"}));
}

TEST_F(FirmwareWindowTest, DownloadCopiesTheArchiveWhereTheUserSays) {
  auto w = open();
  // The file dialogs take these names in order, one for each click below.
  prompter_.file_names = {QString(), root_.filePath("saved/copy"), root_.filePath("no/such/x.zip")};
  // "saved" is created and "no/such" is not, so the second name can be written and the third
  // cannot.
  ASSERT_TRUE(QDir().mkpath(root_.filePath("saved")));
  QPushButton* download = button(w.get(), "Download bundled ZIP");

  download->click();  // cancelled: nothing more
  ASSERT_EQ(prompter_.asked.size(), 1u);
  EXPECT_EQ(prompter_.asked[0].kind, "save");
  EXPECT_EQ(prompter_.asked[0].title, "Download SMC3 firmware ZIP");

  download->click();  // a name without extension gets ".zip"
  // A completed dialog adds two records, the dialog and the box that follows it. The count goes
  // from 1 to 3 and then to 5, and the boxes sit at indexes 2 and 4.
  ASSERT_EQ(prompter_.asked.size(), 3u);
  EXPECT_EQ(prompter_.asked[2].kind, "information");
  EXPECT_EQ(prompter_.asked[2].title, "SMC3 Firmware (INO)");
  EXPECT_EQ(prompter_.asked[2].text, "Saved.");
  // The copy must equal the archive byte for byte, under the name with the added extension.
  EXPECT_EQ(read_file(root_.filePath("saved/copy.zip")), read_file(paths_.archive));

  download->click();  // a folder that does not exist
  ASSERT_EQ(prompter_.asked.size(), 5u);
  EXPECT_EQ(prompter_.asked[4].kind, "warning");
  EXPECT_TRUE(prompter_.asked[4].text.startsWith("Save failed: cannot write"));
}

}  // namespace
}  // namespace velmarin
