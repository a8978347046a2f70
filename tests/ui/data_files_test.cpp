/*
 * Checks the data that ships with the built program rather than test fixtures. The first test
 * takes the folder named by the build, confirms that the program's own lookup finds it, decodes
 * the logos, and lists and extracts the firmware archive. The second reads the help texts, which
 * need no folder, in both languages.
 */
#include <gtest/gtest.h>

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "app/help_window.h"
#include "common/data_folder.h"
#include "firmware/firmware_files.h"
#include "firmware/safe_extract.h"

namespace velmarin {
namespace {

// The built program's data folder holds every file the program looks for, where its lookup from
// the executable's folder finds them.
TEST(BuiltDataFolder, HoldsTheLogosAndTheFirmwareArchive) {
  const QString data = QStringLiteral(VELMARIN_BUILT_DATA_DIR);
  ASSERT_TRUE(QFileInfo(data).isDir()) << data.toStdString() << " is not a folder";
  // The lookup gets the parent of the data folder, in the role of the executable's folder.
  const DataFolder found = find_data_folder(QFileInfo(data).path());
  EXPECT_EQ(found.layout, DataLayout::kBesideProgram);
  EXPECT_EQ(found.path, QDir::cleanPath(data));

  for (const char* logo : {"logo_36.png", "logo.png"}) {
    // QImage is null for a missing file and also for one it cannot decode.
    EXPECT_FALSE(QImage(QDir(data).filePath(logo)).isNull()) << logo;
  }

  // The archive: only this project's installation guide, every entry safe to extract.
  const QString archive = QDir(data).filePath(kFirmwareArchiveName);
  zip_t* zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, nullptr);
  ASSERT_NE(zip, nullptr) << archive.toStdString();
  QStringList names;
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    names << QString::fromUtf8(zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW));
  }
  // The names were copied into QStrings above, because libzip owns the returned pointers until the
  // archive is closed. Discarding closes it without writing.
  zip_discard(zip);
  names.sort();
  EXPECT_EQ(names, (QStringList{"INSTALL.md", "INSTALL_pl.md"}));
  QTemporaryDir target;
  const ExtractResult r = extract_zip_safely(archive, target.path());
  EXPECT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_GT(QFileInfo(target.filePath("INSTALL.md")).size(), 1000);
}

TEST(BuiltDataFolder, HelpTextsAreCompiledIn) {
  for (HelpDoc doc : kAllHelpDocs) {
    for (const char* lang : {"en", "pl"}) {
      const QString text = help_text(doc, lang);
      EXPECT_GT(text.size(), 300) << help_title_key(doc).toStdString() << " " << lang;
      EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
    }
  }
  EXPECT_NE(help_text(HelpDoc::kManual, "pl"), help_text(HelpDoc::kManual, "en"));
  // A language without its own text falls back to English.
  EXPECT_EQ(help_text(HelpDoc::kManual, "de"), help_text(HelpDoc::kManual, "en"));
}

}  // namespace
}  // namespace velmarin
