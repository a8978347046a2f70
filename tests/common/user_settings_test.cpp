/*
 * Checks that per-user settings survive a save and a load, and that bad content never gets further
 * than the loader. Each fixture test works on a settings file in its own temporary folder, written
 * either by save() or as raw bytes by write_raw(), and compares the loaded values with an expected
 * UserSettingsValues. A single bad value is dropped alone, while a file that cannot be used as a
 * whole gives no values and one log line. The fixture collects those lines through a Qt message
 * handler, so tests can also require silence.
 */
#include "common/user_settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QStringList>
#include <QTemporaryDir>

#include "common/common_log.h"
#include "support/config_home.h"

namespace velmarin {

template <typename T>
static std::string shown(const std::optional<T>& v) {
  // The branches below are chosen at compile time, since std::to_string() accepts neither strings
  // nor byte arrays. Bytes are shown as hex because a geometry may hold zeros and control
  // characters.
  if (!v) return "-";
  if constexpr (std::is_same_v<T, QString>)
    return v->toStdString();
  else if constexpr (std::is_same_v<T, QByteArray>)
    return v->toHex().toStdString();
  else
    return std::to_string(*v);
}

// Readable failures: every value, "-" for an absent one.
void PrintTo(const UserSettingsValues& v, std::ostream* os) {
  *os << "com[";
  // GoogleTest finds this function by argument-dependent lookup, so it has to stay in the
  // namespace of UserSettingsValues and not move into the unnamed one below.
  for (const auto& c : v.com_numbers) *os << shown(c) << ' ';
  *os << "] plots[";
  // The plot height at the end of the output differs from the other values: it prints -1 when
  // absent.
  for (const auto& p : v.plots_in_tab) *os << shown(p) << ' ';
  *os << "] lang " << shown(v.language) << " geometry " << shown(v.window_geometry)
      << " plot height " << v.plot_height.value_or(-1);
}

namespace {

// A settings file in a fresh folder, with the common category's warnings collected.
class UserSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list is static, so lines left by the previous test must go before the handler starts to
    // add new ones.
    lines_.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("velmarin.common=true"));
    previous_ = qInstallMessageHandler(&UserSettingsTest::handle);
  }
  void TearDown() override {
    qInstallMessageHandler(previous_);
    QLoggingCategory::setFilterRules(QString());
  }

  QString path() const { return dir_.filePath(QStringLiteral("velmarin/settings.ini")); }
  // Creates the folder first, because opening a file for writing does not. The file is closed when
  // the function returns, so a load that follows sees all the bytes.
  bool write_raw(const QByteArray& bytes) {
    QFile file(path());
    return QDir(dir_.path()).mkpath(QStringLiteral("velmarin")) &&
           file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
  }
  // One absent entry per board. The vectors need the length that load() gives for the same number
  // of boards, or the comparison fails even though no value is set.
  static UserSettingsValues empty(int boards) {
    UserSettingsValues v;
    v.com_numbers.resize(boards);
    v.plots_in_tab.resize(boards);
    return v;
  }
  static QStringList lines() { return lines_; }
  static void clear_lines() { lines_.clear(); }

 private:
  static void handle(QtMsgType, const QMessageLogContext& context, const QString& text) {
    // Messages of other categories are dropped, so that the line counts in the tests are not upset
    // by Qt's own output.
    if (QLatin1String(context.category) == QLatin1String("velmarin.common")) lines_ << text;
  }
  static inline QStringList lines_;
  QtMessageHandler previous_ = nullptr;
  // GoogleTest builds a new fixture object for each test, so each gets an empty folder, which is
  // removed again with the object.
  QTemporaryDir dir_;
};

TEST_F(UserSettingsTest, SavedValuesComeBackAndAMissingFileGivesNone) {
  const UserSettings settings(path());
  EXPECT_EQ(settings.load(3), empty(3));  // no file yet: nothing, and nothing logged

  UserSettingsValues v = empty(3);
  // Uses both ends of the accepted range, 1 and 256, with an absent entry between them that must
  // stay in its place.
  v.com_numbers = {1, std::nullopt, 256};
  v.plots_in_tab = {false, true, std::nullopt};
  v.language = QStringLiteral("pl");
  // The length is given because the bytes contain zeros, at which a plain C string would end. The
  // line break, "=" and brackets would be INI syntax if they were stored unescaped.
  v.window_geometry = QByteArray("\x01\xd9\xd0\xcb\x00\x03\x00\x00=\n[x]", 13);
  v.plot_height = 180;
  ASSERT_TRUE(settings.save(v));  // also makes the velmarin folder
  EXPECT_EQ(settings.load(3), v);

  // Fewer boards read fewer entries; a second save replaces the first completely.
  UserSettingsValues two = empty(2);
  two.com_numbers = {1, std::nullopt};
  two.plots_in_tab = {false, true};
  two.language = QStringLiteral("pl");
  two.window_geometry = v.window_geometry;
  two.plot_height = 180;
  EXPECT_EQ(settings.load(2), two);
  UserSettingsValues other = empty(3);
  other.com_numbers[1] = 12;
  ASSERT_TRUE(settings.save(other));
  // Comparing the whole set shows that the language, geometry and height of the first save are
  // gone, not merged with the second.
  EXPECT_EQ(settings.load(3), other);
  EXPECT_TRUE(lines().isEmpty()) << lines().join('\n').toStdString();
}

TEST_F(UserSettingsTest, InvalidValuesAreDroppedOneByOne) {
  struct Case {
    const char* com;
    std::optional<int> expected;
  };
  // Whole numbers from 1 to 256 are accepted, with blanks around them and leading zeros allowed.
  // Neighbouring texts differ in length (1, 5, 3, 1 and so on), which changes the file size on
  // each write; keep this when adding a row, because of the QSettings cache described below.
  const Case cases[] = {{"7", 7},
                        {" 007 ", 7},
                        {"256", 256},
                        {"0", std::nullopt},
                        {"257", std::nullopt},
                        {"-3", std::nullopt},
                        {"COM3", std::nullopt},
                        {"3.5", std::nullopt},
                        {"", std::nullopt},
                        {"99999999999", std::nullopt}};
  for (const Case& c : cases) {
    ASSERT_TRUE(write_raw(QByteArray("[board1]\ncom_number=") + c.com +
                          "\nplots_in_tab=maybe\n[board2]\ncom_number=5\nplots_in_tab=false\n"
                          "[window]\nlanguage=de\ngeometry=not bytes\nplot_height=9\n"));
    const UserSettingsValues got = UserSettings(path()).load(2);
    EXPECT_EQ(got.com_numbers[0], c.expected) << c.com;
    EXPECT_EQ(got.com_numbers[1], 5);  // the valid neighbour survives
    EXPECT_EQ(got.plots_in_tab[0], std::nullopt);
    // The stored false must come back as a present value, distinct from the absent one of board 1.
    EXPECT_EQ(got.plots_in_tab[1], false);
    EXPECT_EQ(got.language, std::nullopt);  // only "pl" and "en" are languages
    EXPECT_EQ(got.window_geometry, std::nullopt);
    EXPECT_EQ(got.plot_height, std::nullopt);  // shorter than any chart can be
  }
  // Files of different sizes: QSettings keeps a file's contents in a cache of the process that it
  // trusts while size and time stamp are unchanged, and two writes may share a time stamp.
  ASSERT_TRUE(write_raw("[window]\nlanguage=EN\n"));
  EXPECT_EQ(UserSettings(path()).load(1).language, std::nullopt);
  // The extra blank line makes this file 22 bytes against 21 before; with "EN" merely changed to
  // "en" the size would be the same.
  ASSERT_TRUE(write_raw("[window]\n\nlanguage=en\n"));
  EXPECT_EQ(UserSettings(path()).load(1).language, QStringLiteral("en"));
}

TEST_F(UserSettingsTest, ABrokenFileIsIgnoredWithOneLogLineAndReplacedOnSave) {
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  // The last case is 22 bytes of valid settings followed by a comment of kMaxFileBytes semicolons,
  // so only its size speaks against it.
  const Case cases[] = {
      {"binary junk",
       QByteArray("\x7f\x45\x4c\x46\x02\x01\x00\xff\xfe[board1]\ncom_number=3\n", 28)},
      {"invalid UTF-8", QByteArray("[board1]\ncom_number=3\n\xc3\x28\xff\n")},
      {"too large",
       QByteArray("[board1]\ncom_number=3\n") + QByteArray(UserSettings::kMaxFileBytes, ';')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_lines();
    ASSERT_TRUE(write_raw(c.bytes));
    const UserSettings settings(path());
    EXPECT_EQ(settings.load(2), empty(2));
    // Has to be an ASSERT, because first() on the next line must not be called on an empty list.
    ASSERT_EQ(lines().size(), 1) << lines().join('\n').toStdString();
    EXPECT_TRUE(lines().first().contains(path())) << lines().first().toStdString();

    UserSettingsValues v = empty(2);
    v.com_numbers[1] = 9;
    EXPECT_TRUE(settings.save(v));
    EXPECT_EQ(settings.load(2), v);
  }
}

TEST_F(UserSettingsTest, AFolderInThePlaceOfTheFileIsIgnoredAndNotWritten) {
  // Makes a folder named settings.ini, so that the path exists but can be neither read nor
  // replaced as a file.
  ASSERT_TRUE(QDir().mkpath(path()));
  const UserSettings settings(path());
  EXPECT_EQ(settings.load(3), empty(3));
  ASSERT_EQ(lines().size(), 1);
  EXPECT_TRUE(lines().first().contains(QStringLiteral("folder")));
  // The load has already logged its line; clearing it lets the count below speak for the two saves
  // alone.
  clear_lines();
  UserSettingsValues v = empty(3);
  v.language = QStringLiteral("en");
  EXPECT_FALSE(settings.save(v));
  EXPECT_FALSE(settings.save(v));  // saving follows every edit: the failure is told once
  EXPECT_EQ(lines().size(), 1);
  EXPECT_TRUE(QFileInfo(path()).isDir());  // nothing of the user's was removed
}

TEST_F(UserSettingsTest, AnUnreadableFileIsIgnored) {
  ASSERT_TRUE(write_raw("[board1]\ncom_number=3\n"));
  QFile::setPermissions(path(), QFileDevice::Permissions());
  // A user such as root can read the file in spite of the removed permissions. The probe finds
  // that out, and the test is skipped because the failure cannot be produced.
  QFile probe(path());
  if (probe.open(QIODevice::ReadOnly)) GTEST_SKIP() << "permissions do not bind this user (root)";
  EXPECT_EQ(UserSettings(path()).load(1), empty(1));
  EXPECT_EQ(lines().size(), 1);
}

TEST(UserSettingsPath, LivesBesideTheUdpConfigInTheUserConfigurationFolder) {
  // Must exist before default_path() is called, since the expected path lies inside this temporary
  // configuration folder.
  test::TempConfigHome home;
  EXPECT_EQ(UserSettings::default_path(), home.filePath(QStringLiteral("velmarin/settings.ini")));
  EXPECT_EQ(UserSettings().path(), UserSettings::default_path());
}

}  // namespace
}  // namespace velmarin
