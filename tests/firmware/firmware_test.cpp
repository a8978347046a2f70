/*
 * Exercises the firmware file helpers on real files in temporary folders: picking a sketch,
 * judging archive entry names, unpacking a zip, copying bytes and completing a file name. The
 * extraction tests build an archive with write_zip(), or damage one on purpose, and unpack it with
 * extract_zip_safely(). Several refusal tests compare tree() of the whole temporary root before
 * and after, so a stray file beside the target is noticed as surely as one inside it. Since tree()
 * sees names only, contents are checked separately with read_file().
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "firmware/firmware_files.h"
#include "firmware/safe_extract.h"
#include "support/zip_fixture.h"

namespace velmarin {
namespace {

// Creates missing parent folders, so a test can name a nested path directly, and replaces an
// existing file. A short write counts as failure.
bool write_file(const QString& path, const QByteArray& content) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// A missing file reads as empty, so a comparison proves something only against content that is not
// empty.
QByteArray read_file(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file and link below `root`, relative to it.
QStringList tree(const QString& root) {
  // Hidden and System bring in dotfiles and dangling links, which would otherwise be left out and
  // go unnoticed. Links are listed but not entered, as FollowSymlinks is not set.
  QStringList out;
  QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
  // Directory order is not fixed; sorting makes two snapshots comparable.
  out.sort();
  return out;
}

// SMC3.ino wins over any other sketch; without it a single .ino is taken whatever its name, and
// two are ambiguous. "smc3.ino.bak" does not count, since .ino is not its last suffix.
TEST(DetectOverride, FindsTheSketchOrSaysWhyNot) {
  struct Case {
    const char* name;
    QStringList files;  // null list: no folder at all
    bool make_folder;
    OverrideStatus status;
    const char* sketch;
  } cases[] = {
      {"no folder", {}, false, OverrideStatus::kMissing, ""},
      {"SMC3.ino among others",
       {"A.ino", "SMC3.ino", "Z.ino"},
       true,
       OverrideStatus::kOk,
       "SMC3.ino"},
      {"one other sketch", {"MyBuild.ino", "notes.txt"}, true, OverrideStatus::kOk, "MyBuild.ino"},
      {"two sketches, no SMC3.ino", {"a.ino", "b.ino"}, true, OverrideStatus::kMultipleIno, ""},
      {"no sketch", {"INSTALL.md", "smc3.ino.bak"}, true, OverrideStatus::kNoIno, ""},
      {"empty folder", {}, true, OverrideStatus::kNoIno, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir root;
    const QString folder = root.filePath("SMC3");
    // Without this step the folder does not exist at all, which is reported as kMissing; an
    // existing but empty one is kNoIno.
    if (c.make_folder) {
      ASSERT_TRUE(QDir().mkpath(folder));
    }
    for (const QString& f : c.files) ASSERT_TRUE(write_file(QDir(folder).filePath(f), "x"));
    const OverrideDetection d = detect_override(folder);
    EXPECT_EQ(d.status, c.status);
    // For the failing cases the expected name is empty, so no file may be named in `sketch`.
    EXPECT_EQ(QFileInfo(d.sketch).fileName(), QString::fromLatin1(c.sketch));
    if (d.status == OverrideStatus::kOk) {
      EXPECT_TRUE(QFileInfo(d.sketch).isAbsolute());
    }
  }
}

// Judged by name alone, the folder SMC3.ino would win over Other.ino; only regular files may be
// candidates.
TEST(DetectOverride, AFolderNamedLikeASketchIsNoSketch) {
  QTemporaryDir root;
  ASSERT_TRUE(QDir().mkpath(root.filePath("SMC3/SMC3.ino")));
  ASSERT_TRUE(write_file(root.filePath("SMC3/Other.ino"), "x"));
  const OverrideDetection d = detect_override(root.filePath("SMC3"));
  EXPECT_EQ(d.status, OverrideStatus::kOk);
  EXPECT_EQ(QFileInfo(d.sketch).fileName(), "Other.ino");
}

// Accepted names come back normalised: backslashes become slashes, "." segments and a trailing
// slash go. A link's destination is resolved from the link's own folder: "../INSTALL.md" from
// "a/link" stays inside and is still refused as kLink, while "../../outside" climbs one level
// above the root and is kLinkOutside.
TEST(ArchiveEntry, UnsafeNamesAreRefused) {
  const QString no_link;  // null: not a link
  struct Case {
    QString name;
    QString link;
    EntryRefusal refusal;
    const char* relative;
  } cases[] = {
      {"INSTALL.md", no_link, EntryRefusal::kNone, "INSTALL.md"},
      {"guide/./INSTALL.md", no_link, EntryRefusal::kNone, "guide/INSTALL.md"},
      {"guide\\win.md", no_link, EntryRefusal::kNone, "guide/win.md"},
      {"guide/", no_link, EntryRefusal::kNone, "guide"},
      {"../evil.txt", no_link, EntryRefusal::kParentSegment, ""},
      {"a/../../evil.txt", no_link, EntryRefusal::kParentSegment, ""},
      {"a/../b.txt", no_link, EntryRefusal::kParentSegment, ""},  // harmless, still refused
      {"..\\..\\evil.txt", no_link, EntryRefusal::kParentSegment, ""},
      {"/etc/cron.d/evil", no_link, EntryRefusal::kAbsolutePath, ""},
      {"\\\\server\\share\\evil", no_link, EntryRefusal::kAbsolutePath, ""},
      {"C:\\Windows\\evil.dll", no_link, EntryRefusal::kDriveLetter, ""},
      {"c:evil", no_link, EntryRefusal::kDriveLetter, ""},
      {"", no_link, EntryRefusal::kEmptyName, ""},
      {"./", no_link, EntryRefusal::kEmptyName, ""},
      {"link", "/etc/passwd", EntryRefusal::kLinkOutside, "link"},
      {"a/link", "../../outside", EntryRefusal::kLinkOutside, "a/link"},
      {"a/link", "C:/outside", EntryRefusal::kLinkOutside, "a/link"},
      {"a/link", "../INSTALL.md", EntryRefusal::kLink, "a/link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString() + " -> " + c.link.toStdString());
    const EntryCheck check = check_archive_entry(c.name, c.link);
    EXPECT_EQ(check.refusal, c.refusal);
    // The relative path is compared for accepted names and for links only; the empty strings in
    // the other rows are placeholders and are not checked.
    if (c.refusal == EntryRefusal::kNone || !c.link.isNull()) {
      EXPECT_EQ(check.relative_path, QString::fromLatin1(c.relative));
    }
  }
}

// Gives each test a fresh root with the target two levels down, at prog/SMC3. An entry that climbs
// out, such as "guide/../../../evil.txt", would then land in the root itself, where tree() can
// still see it.
class Extraction : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running on a folder that does not exist.
    ASSERT_TRUE(root_.isValid());
    target_ = root_.filePath("prog/SMC3");
    ASSERT_TRUE(QDir().mkpath(target_));
    // Only the path is set here; each test writes the archive itself, or leaves it missing on
    // purpose.
    archive_ = root_.filePath("bundle.zip");
  }
  QTemporaryDir root_;
  QString target_;
  QString archive_;
};

TEST_F(Extraction, ASecondExportReplacesWhatTheFirstWrote) {
  ASSERT_TRUE(test::write_zip(archive_, {{"INSTALL.md", "guide v1"},
                                         {"guide/", {}},
                                         {"guide/frames.md", "frames"},
                                         {"nested/deep/x.txt", "deep"}}));
  ExtractResult first = extract_zip_safely(archive_, target_);
  ASSERT_TRUE(first.ok) << first.error.toStdString();
  // `written` lists files only: the entry "guide/" is absent, and the folders of nested/deep/x.txt
  // are created although the archive has no entry for them.
  EXPECT_EQ(first.written, (QStringList{"INSTALL.md", "guide/frames.md", "nested/deep/x.txt"}));
  EXPECT_EQ(read_file(target_ + "/nested/deep/x.txt"), "deep");

  // Longer than the archive's text, so overwriting without truncating would leave a visible tail.
  ASSERT_TRUE(write_file(target_ + "/INSTALL.md", "edited by the user, and longer than before"));
  ASSERT_TRUE(write_file(target_ + "/mine.ino", "user's own sketch"));
  const ExtractResult second = extract_zip_safely(archive_, target_);
  ASSERT_TRUE(second.ok) << second.error.toStdString();
  EXPECT_EQ(read_file(target_ + "/INSTALL.md"), "guide v1");
  EXPECT_EQ(read_file(target_ + "/mine.ino"), "user's own sketch");  // not in the archive: kept
}

TEST_F(Extraction, ALinkOnDiskIsReplacedNotWrittenThrough) {
  const QString victim = root_.filePath("victim.txt");
  ASSERT_TRUE(write_file(victim, "precious"));
  // Opening INSTALL.md for writing would follow this link and overwrite victim.txt outside the
  // target; the link itself has to be replaced.
  ASSERT_TRUE(QFile::link(victim, target_ + "/INSTALL.md"));
  ASSERT_TRUE(test::write_zip(archive_, {{"INSTALL.md", "guide"}}));
  const ExtractResult r = extract_zip_safely(archive_, target_);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(read_file(victim), "precious");
  EXPECT_FALSE(QFileInfo(target_ + "/INSTALL.md").isSymLink());
  EXPECT_EQ(read_file(target_ + "/INSTALL.md"), "guide");
}

// Each archive carries one hostile entry after a harmless one: the whole archive is refused,
// the failure names the entry, and not a byte lands anywhere, inside the folder or out of it.
TEST_F(Extraction, HostileArchivesWriteNothingAnywhere) {
  // Even the absolute path points into the temporary root, so a write that got through would show
  // in tree() and be removed with the root.
  const QString absolute_target = root_.filePath("abs/evil.txt");
  const QString outside = root_.filePath("outside");
  struct Case {
    const char* what;
    test::ZipEntry entry;
  } cases[] = {
      {"parent segment", {"../evil.txt", "x"}},
      {"deep parent segments", {"guide/../../../evil.txt", "x"}},
      {"backslash parent segments", {"..\\..\\evil.txt", "x"}},
      {"absolute path", {absolute_target, "x"}},
      {"drive letter", {"C:\\evil.txt", "x"}},
      {"link to an absolute path", {"guide/link", outside.toUtf8(), true}},
      {"link climbing out", {"guide/link", "../../../outside", true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from an empty target, so leftovers of one cannot hide or cause a failure
    // in the next.
    QDir(target_).removeRecursively();
    QDir().mkpath(target_);
    ASSERT_TRUE(test::write_zip(archive_, {{"INSTALL.md", "guide"}, c.entry}));
    // Taken after the archive is written, so bundle.zip is part of both snapshots.
    const QStringList before = tree(root_.path());
    const ExtractResult r = extract_zip_safely(archive_, target_);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(c.entry.name)) << r.error.toStdString();
    EXPECT_TRUE(r.written.isEmpty());
    EXPECT_EQ(tree(root_.path()), before);
  }
}

// A folder inside the target that links elsewhere, even to a sibling whose name starts like the
// target's ("SMC3-old" beside "SMC3"), is never written through, and no folder is made there.
TEST_F(Extraction, AFolderOnDiskLinkingOutIsNotWrittenThrough) {
#ifdef _WIN32
  GTEST_SKIP() << "QFile::link makes a shortcut (.lnk) on Windows, not a link a path runs through";
#endif
  for (const char* elsewhere : {"outside", "prog/SMC3-old"}) {
    SCOPED_TRACE(elsewhere);
    const QString outside = root_.filePath(elsewhere);
    ASSERT_TRUE(QDir().mkpath(outside));
    // Removes the link of the previous round, not the folder it points to. In the first round
    // there is nothing to remove, so the result is not checked.
    QFile::remove(target_ + "/guide");
    ASSERT_TRUE(QFile::link(outside, target_ + "/guide"));
    ASSERT_TRUE(test::write_zip(archive_, {{"INSTALL.md", "x"}, {"guide/deep/frames.md", "x"}}));
    const ExtractResult r = extract_zip_safely(archive_, target_);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("leads out of the folder")) << r.error.toStdString();
    EXPECT_TRUE(tree(outside).isEmpty());
    // INSTALL.md comes before the offending entry and is fine by itself, yet must not be placed
    // either.
    EXPECT_FALSE(QFile::exists(target_ + "/INSTALL.md"));
  }
}

// A root is inside itself, and a common text prefix is not enough: "/x/fw-old" starts with "/x/fw"
// but is a sibling. "/" is a case of its own, because it already ends in the separator that other
// roots need appended before comparing.
TEST(PathIsInside, ComparesWholeComponents) {
  const struct {
    const char* root;
    const char* path;
    bool inside;
  } cases[] = {
      {"/x/fw", "/x/fw", true},        {"/x/fw", "/x/fw/a/b", true}, {"/x/fw", "/x/fw-old", false},
      {"/x/fw", "/x/fw-old/a", false}, {"/x/fw", "/x", false},       {"/x/fw", "/x/f", false},
      {"/", "/anything", true},        {"/x/fw", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(path_is_inside(c.root, c.path), c.inside) << c.path;
}

// A file where the archive holds a folder, or the other way round, on disk or within the
// archive: nothing of the archive is placed, not even the entries before the clash, and no
// temporary folder is left beside the target.
TEST_F(Extraction, AClashOfFileAndFolderLeavesNothingPartial) {
  ASSERT_TRUE(write_file(target_ + "/INSTALL.md", "the user's"));
  ASSERT_TRUE(write_file(target_ + "/notes/mine.txt", "kept"));  // a folder named like a file
  ASSERT_TRUE(write_file(target_ + "/sketch", "a file named like a folder"));
  // The clash sits in the last entry of each archive, so unpacking straight into the target would
  // already have replaced INSTALL.md. The first two clash with what is on disk, the third with
  // itself.
  const std::vector<std::vector<test::ZipEntry>> archives = {
      {{"INSTALL.md", "new"}, {"a.txt", "a"}, {"notes", "a file where a folder is"}},
      {{"INSTALL.md", "new"}, {"a.txt", "a"}, {"sketch/SMC3.ino", "a folder where a file is"}},
      {{"INSTALL.md", "new"}, {"twice", "a file"}, {"twice/inner.txt", "and a folder"}},
  };
  // The target is not reset between rounds; each round relies on the one before having changed
  // nothing.
  for (const auto& entries : archives) {
    SCOPED_TRACE(entries.back().name.toStdString());
    ASSERT_TRUE(test::write_zip(archive_, entries));
    const QStringList before = tree(root_.path());
    const ExtractResult r = extract_zip_safely(archive_, target_);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_TRUE(r.written.isEmpty());
    EXPECT_EQ(tree(root_.path()), before);
    // The snapshot compares names only, so an overwritten INSTALL.md would pass it; its content is
    // checked here.
    EXPECT_EQ(read_file(target_ + "/INSTALL.md"), "the user's");
  }
}

TEST_F(Extraction, AnArchiveThatUnpacksToMoreThanTheCapIsRefused) {
  // Zeros pack small: two entries that are harmless alone and too much together.
  const QByteArray half(kMaxExtractBytes / 2 + 1, '\0');
  // Each entry is one byte over half the cap, so the sum exceeds it by about two bytes: the limit
  // holds for the archive as a whole, not per entry.
  ASSERT_TRUE(test::write_zip(archive_, {{"a.bin", half}, {"b.bin", half}}));
  const QStringList before = tree(root_.path());
  const ExtractResult r = extract_zip_safely(archive_, target_);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.contains("more than 64 MiB")) << r.error.toStdString();
  EXPECT_EQ(tree(root_.path()), before);
}

TEST_F(Extraction, ATargetFolderThatIsALinkIsRefused) {
#ifdef _WIN32
  GTEST_SKIP() << "QFile::link makes a shortcut (.lnk) on Windows, not a link a path runs through";
#endif
  const QString real = root_.filePath("real");
  ASSERT_TRUE(QDir().mkpath(real));
  const QString link = root_.filePath("prog/linked");
  ASSERT_TRUE(QFile::link(real, link));
  ASSERT_TRUE(test::write_zip(archive_, {{"INSTALL.md", "guide"}}));
  // With a trailing slash the system resolves the path through the link, and a plain link test
  // would see an ordinary folder; both spellings have to be refused.
  for (const QString& target : {link, link + "/"}) {
    const ExtractResult r = extract_zip_safely(archive_, target);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("is a symbolic link")) << r.error.toStdString();
  }
  EXPECT_TRUE(tree(real).isEmpty());
}

TEST_F(Extraction, MissingOrDamagedArchiveFailsWithItsReason) {
  // Nothing has been written to archive_ yet, so this is the missing-file case.
  ExtractResult r = extract_zip_safely(archive_, target_);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.startsWith("archive not found")) << r.error.toStdString();

  ASSERT_TRUE(write_file(archive_, "this is not a zip file"));
  r = extract_zip_safely(archive_, target_);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.contains("cannot open")) << r.error.toStdString();
  EXPECT_TRUE(tree(target_).isEmpty());
}

// Overwrites the 32-bit field at `local` bytes into the archive's only local header and at
// `central` bytes into its only central directory entry, as a damaged or forged archive has it.
bool patch_entry_field(const QString& archive, int local, int central, quint32 value) {
  // The first match of each signature is taken, which is enough for an archive with a single
  // entry. Returns false if either header is not found; the offsets themselves are not
  // range-checked.
  QByteArray bytes = read_file(archive);
  const qsizetype local_at = bytes.indexOf("PK\x03\x04");
  const qsizetype central_at = bytes.indexOf("PK\x01\x02");
  if (local_at < 0 || central_at < 0) return false;
  for (qsizetype at : {local_at + local, central_at + central}) {
    // Zip fields are little-endian, lowest byte first: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i) bytes[at + i] = char((value >> (8 * i)) & 0xff);
  }
  return write_file(archive, bytes);
}

// An archive whose entry does not hold what its directory says is refused, whichever way it
// differs, and nothing is written; so is an archive without a single entry.
TEST_F(Extraction, AnEntryThatBeliesItsDirectoryIsRefused) {
  const QByteArray content(100000, 'g');
  const struct {
    const char* what;
    int local, central;  // offsets of the field in the two headers
    quint32 value;
    const char* error;
  } cases[] = {
      {"more bytes than its stated size", 22, 24, 10, "is damaged"},
      {"a wrong CRC", 14, 16, 0x12345678, "is damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(target_).removeRecursively();
    QDir().mkpath(target_);
    ASSERT_TRUE(test::write_zip(archive_, {{"INSTALL.md", content}}));
    // Both headers get the same value, so they agree with each other and only the packed data
    // contradicts them. In the first case they claim 10 bytes for an entry that unpacks to 100000.
    ASSERT_TRUE(patch_entry_field(archive_, c.local, c.central, c.value));
    const ExtractResult r = extract_zip_safely(archive_, target_);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(c.error)) << r.error.toStdString();
    // Lists the whole root, so a temporary folder left beside the target would fail this too.
    EXPECT_TRUE(tree(root_.path()) == (QStringList{"bundle.zip", "prog", "prog/SMC3"}));
  }
  // Only the end-of-directory record (libzip itself writes no archive without entries).
  ASSERT_TRUE(write_file(archive_, QByteArray("PK\x05\x06") + QByteArray(18, '\0')));
  // The file is 4 + 18 = 22 bytes, a bare end record, and is refused with the same message as a
  // file that is no zip at all.
  const ExtractResult r = extract_zip_safely(archive_, target_);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.contains("cannot open")) << r.error.toStdString();
}

TEST(CopyFileBytes, ReplacesTheTargetByteForByteOrSaysWhy) {
  QTemporaryDir root;
  QByteArray bytes;
  // Keeping the low byte of i * 7 runs through all 256 values, so zero bytes and line ends are
  // among those copied; a text-mode or string-based copy would not survive the comparison.
  for (int i = 0; i < 200000; ++i) bytes.append(char(i * 7));
  const QString source = root.filePath("a.zip");
  const QString target = root.filePath("b.zip");
  ASSERT_TRUE(write_file(source, bytes));
  ASSERT_TRUE(write_file(target, "older and different"));
  // An empty result means success; otherwise the text gives the reason.
  EXPECT_EQ(copy_file_bytes(source, target), QString());
  EXPECT_EQ(read_file(target), bytes);

  // An unreadable source must be noticed before the target is touched: the next line expects the
  // earlier copy intact.
  EXPECT_TRUE(copy_file_bytes(root.filePath("none.zip"), target).startsWith("cannot read"));
  EXPECT_EQ(read_file(target), bytes);
  // Missing parent folders are not created; the copy fails instead.
  EXPECT_TRUE(
      copy_file_bytes(source, root.filePath("no/such/folder/x.zip")).startsWith("cannot write"));
}

// Only the last path component counts: the dot in "/home/u.d/firmware" is no extension, nor is the
// leading dot of ".hidden". Another extension such as .tar is kept, and an empty name stays empty
// instead of becoming ".zip".
TEST(DefaultExtension, AddedOnlyWhenTheNameHasNone) {
  const std::pair<const char*, const char*> cases[] = {
      {"/home/u/firmware", "/home/u/firmware.zip"},
      {"/home/u/firmware.zip", "/home/u/firmware.zip"},
      {"/home/u/firmware.tar", "/home/u/firmware.tar"},
      {"/home/u.d/firmware", "/home/u.d/firmware.zip"},
      {"/home/u/.hidden", "/home/u/.hidden.zip"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(with_default_extension(in, ".zip"), QString::fromLatin1(out)) << in;
  }
}

}  // namespace
}  // namespace velmarin
