/*
 * Tests the INI reader and writer that profiles rely on. A table of byte inputs goes through
 * parse_ini, and each result is either flattened to lines and compared or checked for the reason
 * of its refusal. Further tests cover lookup, the exact bytes written, and documents the writer
 * must refuse because they would read back differently. Seed files from a directory then go
 * through the same check the fuzz target uses.
 */
#include "profiles/ini_document.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "fuzz/ini_reader_check.h"

namespace velmarin {
namespace {

// What a parsed document holds, flattened for comparison: "[section]" and "key=value" lines in
// order; an unreadable value shows as "key=<unreadable>".
QStringList flat(const IniDocument& doc) {
  QStringList out;
  for (const IniSection& s : doc.sections()) {
    out << u'[' + s.name() + u']';
    for (const IniEntry& e : s.entries()) {
      // Asks the section for the value by key, as a caller would, because an entry can exist
      // without a readable value: "range = 50%" keeps its key but gives nothing here.
      const std::optional<QString> v = s.value(e.key);
      out << e.key + u'=' + (v ? *v : QStringLiteral("<unreadable>"));
    }
  }
  return out;
}

// A non-null refused selects the failure branch of the test, so expected is left empty in those
// rows.
struct ReaderCase {
  const char* name;
  QByteArray input;
  QStringList expected;  // the flattened document; ignored when refused
  const char* refused;   // part of the reason a refused file gives; null when accepted
};

// GoogleTest finds this by its argument's type and prints the name, not the raw bytes, which
// matters for the row with a 200000-character value.
void PrintTo(const ReaderCase& c, std::ostream* os) {
  *os << c.name;
}

class IniReader : public ::testing::TestWithParam<ReaderCase> {};

// `sections` sections of `keys` keys each, and what the reader makes of it.
std::pair<QByteArray, QStringList> many(int sections, int keys) {
  QByteArray bytes;
  QStringList flat;
  for (int s = 0; s < sections; ++s) {
    bytes += "[S" + QByteArray::number(s) + "]\n";
    flat << QStringLiteral("[S%1]").arg(s);
    for (int k = 0; k < keys; ++k) {
      bytes += "k" + QByteArray::number(k) + "=\n";
      flat << QStringLiteral("k%1=").arg(k);
    }
  }
  return {bytes, flat};
}

ReaderCase counted(const char* name, int sections, int keys, const char* refused) {
  auto [bytes, flat] = many(sections, keys);
  // The flattened text is dropped for a refused input, since there is no document to compare it
  // with.
  return {name, bytes, refused ? QStringList() : flat, refused};
}

ReaderCase long_value() {
  // The blank before the line end must be trimmed without touching the value, and j=1 shows that
  // reading goes on correctly after the long line.
  const QByteArray value(200000, 'x');
  return {"AValueLongerThanAnyBufferIsKeptWhole", "[S]\nk = " + value + " \nj=1\n",
          QStringList{"[S]", "k=" + QString::fromLatin1(value), "j=1"}, nullptr};
}

TEST_P(IniReader, FollowsTheProfileRules) {
  const ReaderCase& c = GetParam();
  const IniParseResult r = parse_ini(c.input);
  if (c.refused) {
    // The message is evaluated only when the assertion fails, that is when a document exists, so
    // dereferencing it there is valid.
    ASSERT_FALSE(r.document) << flat(*r.document).join(" | ").toStdString();
    // Only part of the reason is compared, so a row can fix the line number and the cause and
    // leave the rest of the wording free.
    EXPECT_TRUE(r.error.contains(QLatin1String(c.refused))) << r.error.toStdString();
  } else {
    ASSERT_TRUE(r.document) << r.error.toStdString();
    EXPECT_EQ(flat(*r.document), c.expected);
  }
}

// Limits are tested on both sides: 1000 sections with 1000 keys pass, one more of either is
// refused, and keys are counted over the whole file. The last argument turns each row's name into
// the test name, so names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, IniReader,
    ::testing::Values(
        ReaderCase{"SectionsAreCaseSensitive",
                   "[A]\nk=1\n[a]\nk=2\n",
                   {"[A]", "k=1", "[a]", "k=2"},
                   nullptr},
        ReaderCase{"KeysKeepTheirSpellingButRepeatWithoutCase",
                   "[S]\nkp=1\nKP=2\n",
                   {},
                   "line 3: key 'KP' occurs twice in section [S]"},
        ReaderCase{"ColonSeparatesAndTheFirstSeparatorWins",
                   "[S]\na: 7\nb = x:y=z\nc: p=q\n",
                   {"[S]", "a=7", "b=x:y=z", "c=p=q"},
                   nullptr},
        ReaderCase{"WholeLineCommentsOnly",
                   "# top\n; top\n[S]\n   # indented\nk = 1 # not a comment\n",
                   {"[S]", "k=1 # not a comment"},
                   nullptr},
        ReaderCase{"KeyBeforeAnySection",
                   "; fine\nk=1\n[S]\n",
                   {},
                   "line 2: key 'k' before the first section header"},
        ReaderCase{"RepeatedSection", "[S]\n[T]\n[S]\n", {}, "line 3: section [S] occurs twice"},
        ReaderCase{"PercentMakesAValueUnreadableNotTheFile",
                   "[S]\nrange = 50%\nok = yes\n",
                   {"[S]", "range=<unreadable>", "ok=yes"},
                   nullptr},
        ReaderCase{"BlanksAndBlankLinesAreIgnored",
                   "\n  [ S ]  \n\n \t k   =   v w  \n\t\n",
                   {"[S]", "k=v w"},
                   nullptr},
        ReaderCase{"EmptyValueIsAValue", "[S]\nk =\n", {"[S]", "k="}, nullptr},
        ReaderCase{"CrLfAndLoneCrEndLines",
                   "[S]\r\nk=1\r\nj=2\rl=3\r",
                   {"[S]", "k=1", "j=2", "l=3"},
                   nullptr},
        ReaderCase{"Utf8ByteOrderMarkIsSkipped",
                   "\xEF\xBB\xBF[S]\nname = P\xC5\x82ytka\n",
                   {"[S]", "name=Płytka"},
                   nullptr},
        ReaderCase{"EmptyFile", "", {}, nullptr},
        ReaderCase{"OnlyCommentsAndBlanks", "\n# a\n\n; b\n", {}, nullptr},
        ReaderCase{"NotUtf8", "[S]\nk=\xFF\xFE\n", {}, "not UTF-8"},
        ReaderCase{"LineOfNoKind", "[S]\njunk\n", {}, "line 2: neither"},
        ReaderCase{"EmptySectionName", "[ ]\n", {}, "line 1: empty section name"},
        ReaderCase{"ValueWithoutKey", "[S]\n = v\n", {}, "line 2: a value without a key"},
        ReaderCase{"HalfAHeaderIsAKeyLine", "[S]\n[x = 1\n", {"[S]", "[x=1"}, nullptr},
        ReaderCase{
            "AByteOrderMarkOnlyCountsAtTheStart", "\n\xEF\xBB\xBF[S]\n", {}, "line 2: neither"},
        ReaderCase{"ACharacterCutByTheLineEnd", "[S]\nk=\xC5\nj=1\n", {}, "not UTF-8"},
        ReaderCase{"ACharacterCutByTheFileEnd", "[S]\nk=\xC5", {}, "not UTF-8"},
        counted("AThousandSectionsAndAThousandKeys", 1000, 1, nullptr),
        counted("MoreThanAThousandSections", 1001, 0, "line 1001: more than 1000 sections"),
        counted("MoreThanAThousandKeysInAll", 2, 501, "line 1003: more than 1000 keys"),
        long_value()),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniReaderLookup, KeysAreFoundWithoutCaseSectionsOnlyAsWritten) {
  const IniParseResult r = parse_ini("[Board1.Motor1]\nKp = 5\n");
  ASSERT_TRUE(r.document);
  const IniSection* s = r.document->section("Board1.Motor1");
  ASSERT_NE(s, nullptr);
  // The file spells the key "Kp", so both lookups differ from the stored spelling and must still
  // find it.
  EXPECT_EQ(s->value("kp"), "5");
  EXPECT_EQ(s->value("KP"), "5");
  EXPECT_FALSE(s->value("ki"));
  EXPECT_EQ(r.document->section("board1.motor1"), nullptr);
}

TEST(IniWriter, WritesKeyEqualsValueAndAnEmptyLineAfterEachSection) {
  IniDocument doc;
  // This pointer is used again at the end, after another section was added, so sections must stay
  // where they are while the document grows.
  IniSection* a = doc.add_section("Meta");
  a->add("app", "Velmarin");
  a->add("empty", "");
  doc.add_section("Board1.Board")->add("name", "Board 1");
  QString error;
  // An empty value still gets its separator and a blank, "empty = ", and the last section is also
  // followed by an empty line.
  EXPECT_EQ(write_ini(doc, &error, "\r\n"),
            QByteArray("[Meta]\r\napp = Velmarin\r\nempty = \r\n\r\n"
                       "[Board1.Board]\r\nname = Board 1\r\n\r\n"));
  // Duplicates are refused when added: a repeated section gives null, and a repeated key gives
  // false even in another case, matching what the reader rejects.
  EXPECT_EQ(doc.add_section("Meta"), nullptr);
  EXPECT_FALSE(a->add("APP", "again"));
}

TEST(IniWriter, RefusesWhatWouldNotReadBackAsItself) {
  // Each text would change its meaning when read back: '%' makes a value unreadable, a line break
  // splits it, "a=b" ends the key at "a", "#k" becomes a comment, and " S" loses its blank.
  const std::vector<std::pair<std::function<void(IniDocument&)>, const char*>> cases = {
      {[](IniDocument& d) { d.add_section("S")->add("range", "50%"); }, "holds '%'"},
      {[](IniDocument& d) { d.add_section("S")->add("k", "a\nb"); }, "line break"},
      {[](IniDocument& d) { d.add_section("S")->add("a=b", "1"); }, "cannot be written"},
      {[](IniDocument& d) { d.add_section("S")->add("#k", "1"); }, "cannot be written"},
      {[](IniDocument& d) { d.add_section(" S"); }, "cannot be written"},
  };
  for (const auto& [build, reason] : cases) {
    IniDocument doc;
    build(doc);
    QString error;
    // The refusal is expected from write_ini, with the reason in error; the builders ignore what
    // the add calls return.
    EXPECT_FALSE(write_ini(doc, &error, "\n")) << reason;
    EXPECT_TRUE(error.contains(QLatin1String(reason))) << error.toStdString();
  }
}

// The fuzz target's seeds: each one keeps the reader's promises (a reason for every refusal; an
// accepted file writes out and reads back unchanged).
TEST(IniSeedCorpus, EverySeedKeepsTheReadersPromises) {
  const QDir dir(QStringLiteral(VELMARIN_INI_CORPUS_DIR));
  const QStringList files = dir.entryList(QDir::Files);
  // Without this minimum, a wrong or empty directory would give no files and the loop would pass
  // without checking anything.
  ASSERT_GE(files.size(), 5) << dir.path().toStdString();
  for (const QString& name : files) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    // An empty string means that the promises held; otherwise the text says what went wrong, and
    // the comparison prints it beside the file name.
    EXPECT_EQ(fuzz::check_ini_input(f.readAll()), QString()) << name.toStdString();
  }
}

}  // namespace
}  // namespace velmarin
