// UDP target input: the datagram parser and its per-board fields, the configuration file (failing
// closed), and the shared listener on a real loopback socket.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <array>
#include <atomic>
#include <chrono>

#include "common/monotonic_clock.h"
#include "fuzz/udp_config_check.h"
#include "fuzz/udp_parse_check.h"
#include "motion/udp_config.h"
#include "motion/udp_inputs.h"
#include "support/qt_wait.h"
#include "support/udp_config_home.h"

namespace velmarin {
namespace {

using Pair = std::optional<std::pair<int, int>>;

TEST(UdpParse, Datagrams) {
  struct Case {
    QByteArray in;
    Pair want;
  };
  const std::vector<Case> cases = {
      {"512,600\n", std::pair{512, 600}},
      {" 100.9 , \t-5 ", std::pair{100, 0}},
      {"1,2,3", std::pair{1, 2}},
      {"1,2,not a number", std::pair{1, 2}},
      {"512", std::nullopt},
      {"", std::nullopt},
      {" \r\n ", std::nullopt},
      {"abc,12", std::nullopt},
      {"12,", std::nullopt},
      {"300,400\n500,600", std::pair{300, 400}},
      {"300,400\r500,600", std::pair{300, 400}},
      {"5000,-1e9", std::pair{1023, 0}},
      {"1e3,2E2", std::pair{1000, 200}},
      {"nan,5", std::nullopt},
      {"5,inf", std::nullopt},
      {"1e400,5", std::nullopt},
      {"0x10,5", std::nullopt},
      {"\xff\xfe"
       "12\xc3,3\x80"
       "4",
       std::pair{12, 34}},
      {"+.5,7.", std::pair{0, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.toStdString());
    EXPECT_EQ(udp_parse_two_ints_csv(c.in), c.want);
    EXPECT_EQ(fuzz::check_udp_datagram(c.in), QString());
  }
}

// "ints_csv": each board takes its own two positions among up to 16 values, by the same rules as
// "two_ints_csv" per value; a board whose values are missing or no numbers takes nothing.
TEST(UdpParse, IntsCsvFieldsPerBoard) {
  const UdpConfig cfg = udp_config_from_json(
      R"({"format": "ints_csv", "fields": {"1": [0, 1], "2": [2, 3], "3": [5, 4]}})");
  ASSERT_EQ(cfg.problem(), std::nullopt);
  ASSERT_EQ(cfg.positions(1), (UdpPositions{0, 1}));
  ASSERT_EQ(cfg.positions(2), (UdpPositions{2, 3}));
  ASSERT_EQ(cfg.positions(3), (UdpPositions{5, 4}));
  struct Case {
    QByteArray datagram;
    std::array<Pair, 3> want;  // boards 1, 2, 3
    QString why3;              // board 3's reason when it takes nothing
  };
  const std::vector<Case> cases = {
      {"1,2,3,4,5,6", {std::pair{1, 2}, std::pair{3, 4}, std::pair{6, 5}}, ""},
      {" 10.7 ,2000, -3,4e2 ,5,6\nignored",
       {std::pair{10, 1023}, std::pair{0, 400}, std::pair{6, 5}},
       ""},
      {"1,2,3,4", {std::pair{1, 2}, std::pair{3, 4}, std::nullopt}, "udp_ignored_missing_field"},
      {"1,2,x,4,5,6", {std::pair{1, 2}, std::nullopt, std::pair{6, 5}}, ""},
      {"1,2,3,4,5,abc", {std::pair{1, 2}, std::pair{3, 4}, std::nullopt}, "udp_ignored_not_number"},
      {"", {std::nullopt, std::nullopt, std::nullopt}, "udp_ignored_empty"},
      // Values after the 16th are not counted.
      {"0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
       {std::pair{0, 1}, std::pair{2, 3}, std::pair{5, 4}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.datagram.toStdString());
    const UdpFields fields = udp_split_fields(c.datagram);
    EXPECT_LE(fields.count, kUdpMaxFields);
    for (int board = 1; board <= 3; ++board) {
      UdpReason why;
      EXPECT_EQ(udp_pick_pair(fields, *cfg.positions(board), &why), c.want[board - 1]) << board;
      if (board == 3 && !c.want[2]) EXPECT_EQ(why.key, c.why3);
    }
  }
  // A board not listed takes nothing; "two_ints_csv" keeps positions 0 and 1 for every board.
  EXPECT_EQ(cfg.positions(4), std::nullopt);
  EXPECT_EQ(cfg.off_reason(4)->key, "udp_board_not_listed");
  EXPECT_EQ(udp_config_from_json("{}").positions(3), (UdpPositions{0, 1}));
}

// Of a batch of datagrams read together, a board takes the newest one that gives it a valid pair;
// an older one would drive the motors towards a target the sender has already left.
TEST(UdpParse, NewestValidPairOfABatch) {
  struct Case {
    const char* name;
    std::vector<QByteArray> batch;  // oldest first
    UdpPositions at;
    Pair want;
    int valid;
    QString last_ignored;
  };
  const std::vector<Case> cases = {
      {"empty batch", {}, {0, 1}, std::nullopt, 0, ""},
      {"one", {"1,2"}, {0, 1}, std::pair{1, 2}, 1, ""},
      {"newest of three", {"1,2", "3,4", "5,6"}, {0, 1}, std::pair{5, 6}, 3, ""},
      {"newest valid before junk",
       {"1,2", "3,4", "junk"},
       {0, 1},
       std::pair{3, 4},
       2,
       "udp_ignored_not_number"},
      {"junk before", {"", "7,8"}, {0, 1}, std::pair{7, 8}, 1, "udp_ignored_empty"},
      {"none valid", {"a,b", "5"}, {0, 1}, std::nullopt, 0, "udp_ignored_missing_field"},
      {"per-board positions",
       {"1,2,3,4", "5,6"},
       {2, 3},
       std::pair{3, 4},
       1,
       "udp_ignored_missing_field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<UdpFields> batch;
    for (const QByteArray& d : c.batch) batch.push_back(udp_split_fields(d));
    const UdpBatchPick pick = udp_newest_pair(batch, c.at);
    EXPECT_EQ(pick.pair, c.want);
    EXPECT_EQ(pick.valid, c.valid);
    EXPECT_EQ(pick.last_ignored.value_or(UdpReason{}).key, c.last_ignored);
  }
  // One too long is ignored as a whole, newer or not.
  const UdpBatchPick pick = udp_newest_pair({udp_split_fields("1,2"), udp_oversized(5000)}, {});
  EXPECT_EQ(pick.pair, (std::pair{1, 2}));
  EXPECT_EQ(pick.last_ignored->key, "udp_ignored_too_large");
}

TEST(UdpParse, SeedCorporaKeepPassing) {
  struct Corpus {
    const char* dir;
    QString (*check)(const QByteArray&);
  };
  for (const Corpus& corpus : {Corpus{VELMARIN_UDP_CORPUS_DIR, fuzz::check_udp_datagram},
                               Corpus{VELMARIN_UDP_CONFIG_CORPUS_DIR, fuzz::check_udp_config}}) {
    const QDir dir(QString::fromUtf8(corpus.dir));
    const QStringList seeds = dir.entryList(QDir::Files);
    ASSERT_FALSE(seeds.isEmpty()) << corpus.dir;
    for (const QString& name : seeds) {
      QFile f(dir.filePath(name));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(corpus.check(f.readAll()), QString()) << name.toStdString();
    }
  }
}

TEST(UdpConfigFile, MergeRulesAndReadings) {
  struct Case {
    const char* name;
    std::optional<QByteArray> file;  // nullopt: no file
    std::optional<quint16> port;
    QString bind;
    QString map_m1;
    QString map_m2;
  };
  const std::vector<Case> cases = {
      {"no file", std::nullopt, 4123, "127.0.0.1", "v1", "v2"},
      {"only port", R"({"port": 5000})", 5000, "127.0.0.1", "v1", "v2"},
      {"map with only m2", R"({"map": {"m2": "x"}})", 4123, "127.0.0.1", "v1", "x"},
      {"open on purpose", R"({"bind_ip": "0.0.0.0"})", 4123, "0.0.0.0", "v1", "v2"},
      {"empty bind and zero port", R"({"bind_ip": "", "port": 0})", 4123, "127.0.0.1", "v1", "v2"},
      {"port as text", R"({"port": "4200"})", 4200, "127.0.0.1", "v1", "v2"},
      {"highest port", R"({"port": 65535})", 65535, "127.0.0.1", "v1", "v2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UdpConfig cfg = udp_config_from_json(c.file.value_or(QByteArray()), c.file.has_value());
    EXPECT_EQ(cfg.problem(), std::nullopt);
    EXPECT_EQ(cfg.off_reason(2), std::nullopt);
    EXPECT_TRUE(cfg.enabled());
    EXPECT_EQ(cfg.port(), c.port);
    EXPECT_EQ(cfg.bind_ip(), c.bind);
    EXPECT_EQ(cfg.format(), "two_ints_csv");
    const QJsonObject map = cfg.values.value("map").toObject();
    EXPECT_EQ(map.value("m1").toString(), c.map_m1);
    EXPECT_EQ(map.value("m2").toString(), c.map_m2);
  }
}

// A file that exists but cannot be used keeps the input off with the reason; it never falls back
// to defaults that would open the input. A missing file is not a problem: the defaults hold.
TEST(UdpConfigFile, BrokenFilesFailClosed) {
  struct Case {
    const char* name;
    QByteArray file;
    QString key;      // the reason's string-table key
    QString in_text;  // a piece of the English text
  };
  const std::vector<Case> cases = {
      {"invalid JSON", R"({"port": )", "udp_config_bad_json", "is not valid JSON"},
      {"an array", R"([1, 2])", "udp_config_not_object", "does not hold a JSON object"},
      {"enabled 0", R"({"enabled": 0})", "udp_enabled_not_bool", "must be true or false"},
      {"enabled text", R"({"enabled": "no"})", "udp_enabled_not_bool", "must be true or false"},
      {"enabled null", R"({"enabled": null})", "udp_enabled_not_bool", "must be true or false"},
      {"enabled {}", R"({"enabled": {}})", "udp_enabled_not_bool", "must be true or false"},
      {"port 65536", R"({"port": 65536})", "udp_bad_port", "port 65536 is not a whole number"},
      {"port 65536 as text", R"({"port": "65536"})", "udp_bad_port", "port 65536"},
      {"port fraction", R"({"port": 4123.5})", "udp_bad_port", "port 4123.5"},
      {"port negative", R"({"port": -1})", "udp_bad_port", "port -1"},
      {"port word", R"({"port": "x"})", "udp_bad_port", "port x"},
      {"bind_ip a name", R"({"bind_ip": "localhost"})", "udp_bad_address", "localhost is not"},
      {"bind_ip short form", R"({"bind_ip": "127.1"})", "udp_bad_address", "127.1 is not"},
      {"bind_ip a number", R"({"bind_ip": 5})", "udp_bad_address", "5 is not"},
      {"unknown format", R"({"format": "csv"})", "udp_bad_format", "format \"csv\""},
      {"ints_csv without fields", R"({"format": "ints_csv"})", "udp_fields_missing", "needs"},
      {"position 16", R"({"format": "ints_csv", "fields": {"1": [0, 16]}})", "udp_bad_fields",
       "entry \"1\""},
      {"one position", R"({"format": "ints_csv", "fields": {"2": [3]}})", "udp_bad_fields",
       "entry \"2\""},
      {"board word", R"({"format": "ints_csv", "fields": {"x": [0, 1]}})", "udp_bad_fields",
       "entry \"x\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UdpConfig cfg = udp_config_from_json(c.file, true, "/x/udp_config.json");
    ASSERT_TRUE(cfg.problem().has_value());
    EXPECT_EQ(cfg.problem()->key, c.key);
    for (int board = 1; board <= 3; ++board) EXPECT_EQ(cfg.off_reason(board), cfg.problem());
    const QString text = udp_reason_text(*cfg.problem(), "en");
    EXPECT_TRUE(text.contains(c.in_text)) << text.toStdString();
    EXPECT_FALSE(udp_reason_text(*cfg.problem(), "pl").contains('{')) << "placeholders filled";
    EXPECT_EQ(fuzz::check_udp_config(c.file), QString());
  }
  // Switched off on purpose is not a problem of the file, but the input is off all the same.
  const UdpConfig off = udp_config_from_json(R"({"enabled": false})");
  EXPECT_EQ(off.problem(), std::nullopt);
  EXPECT_EQ(off.off_reason(1)->key, "udp_off_disabled");

  // A file that exists but cannot be read (here a folder of that name), or is too large.
  const test::UdpConfigHome home("{}");
  ASSERT_TRUE(home.ok());
  ASSERT_TRUE(QFile::remove(home.file_path()));
  ASSERT_TRUE(QDir().mkpath(home.file_path()));
  UdpConfig cfg = udp_load_config();
  ASSERT_TRUE(cfg.problem().has_value());
  EXPECT_EQ(cfg.problem()->key, "udp_config_unreadable");
  EXPECT_TRUE(udp_reason_text(*cfg.problem(), "en").contains(home.file_path()));
  ASSERT_TRUE(QDir(home.file_path()).removeRecursively());
  QFile big(home.file_path());
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  big.write(QByteArray(kUdpConfigMaxBytes + 1, ' '));
  big.close();
  EXPECT_EQ(udp_load_config().problem()->key, "udp_config_too_large");
  ASSERT_TRUE(QFile::remove(home.file_path()));
  EXPECT_EQ(udp_load_config().problem(), std::nullopt) << "no file: the defaults";
}

TEST(UdpConfigFile, UserConfigFolderComesFirst) {
  const test::UdpConfigHome home(R"({"port": 4999, "timeout_ms": 400})");
  ASSERT_TRUE(home.ok());
  const UdpConfig cfg = udp_load_config();
  EXPECT_EQ(cfg.port(), 4999);
  EXPECT_EQ(cfg.timeout_text(), "400");
  EXPECT_EQ(udp_config_candidates().value(0), home.file_path());
}

// The snapshot copy asks for the configuration on every user-interface tick: the file is read
// again only when its modification time or size changed.
TEST(UdpConfigFile, SourceRereadsOnlyAChangedFile) {
  const test::UdpConfigHome home(R"({"port": 4999})");
  ASSERT_TRUE(home.ok());
  UdpConfigSource source;
  EXPECT_EQ(source.load().port(), 4999);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(source.load().port(), 4999);
  EXPECT_EQ(source.file_reads(), 1u);

  auto rewrite = [&](const QByteArray& text) {
    QFile f(home.file_path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  };
  const QDateTime first = QFileInfo(home.file_path()).lastModified();
  rewrite(R"({"port": 5001, "x": 1})");  // other size
  EXPECT_EQ(source.load().port(), 5001);
  EXPECT_EQ(source.file_reads(), 2u);

  rewrite(R"({"port": 5002, "x": 1})");  // same size: only the time tells
  QFile f(home.file_path());
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(first.addSecs(-60), QFileDevice::FileModificationTime));
  f.close();
  EXPECT_EQ(source.load().port(), 5002);
  EXPECT_EQ(source.file_reads(), 3u);

  ASSERT_TRUE(QFile::remove(home.file_path()));
  EXPECT_EQ(source.load().port(), kUdpDefaultPort);
  EXPECT_EQ(source.file_reads(), 3u) << "a missing file is not read";
}

// Boards sharing the inputs as the board set's panels do, each with its motion state and a
// counter for the wake-ups of its motion loop.
class SharedInput : public ::testing::Test {
 protected:
  struct Board {
    MotionShared shared;
    std::atomic<int> wakes{0};
  };
  void use_config(const QString& json) {
    home_.emplace(json.toUtf8());
    ASSERT_TRUE(home_->ok());
  }
  std::optional<UdpReason> start(int board) {
    Board& b = boards_[board - 1];
    return inputs_.start({board, &b.shared, [&b] { ++b.wakes; }});
  }
  UdpTargets targets(int board) { return boards_[board - 1].shared.copy_udp(); }
  bool all_bound() { return inputs_.bound(1) && inputs_.bound(2) && inputs_.bound(3); }
  void send(const QByteArray& datagram, quint16 port) {
    QUdpSocket sender;
    sender.writeDatagram(datagram, QHostAddress::LocalHost, port);
  }

  std::optional<test::UdpConfigHome> home_;
  std::array<Board, 3> boards_;
  UdpInputs inputs_{monotonic_seconds};
};

TEST_F(SharedInput, EveryBoardGetsEachDatagramAndNobodyTakesThePortOver) {
  const quint16 port = test::free_udp_port();
  ASSERT_NE(port, 0);
  use_config(QStringLiteral(R"({"port": %1})").arg(port));
  for (int b = 1; b <= 3; ++b) EXPECT_EQ(start(b), std::nullopt);
  ASSERT_TRUE(test::wait_until([&] { return all_bound(); }, 5000));

  send("512,600\n", port);
  ASSERT_TRUE(test::wait_until(
      [&] { return inputs_.accepted(1) + inputs_.accepted(2) + inputs_.accepted(3) == 3; }, 5000));
  for (int b = 1; b <= 3; ++b) {
    SCOPED_TRACE(b);
    const UdpTargets u = targets(b);
    EXPECT_EQ(u.t1, 512);
    EXPECT_EQ(u.t2, 600);
    EXPECT_GT(u.last_rx, 0.0);
    EXPECT_EQ(u.seq, 1u);
    EXPECT_EQ(boards_[b - 1].wakes.load(), 1);
    const UdpStatus s = inputs_.status(b);
    EXPECT_EQ(s.problem, std::nullopt);
    EXPECT_EQ(s.endpoint, QStringLiteral("127.0.0.1:%1").arg(port));
    EXPECT_EQ(s.last_pair, (std::pair{512, 600}));
  }

  // Another program asks for the same port with address reuse: it cannot bind it, or if the
  // system lets it, it gets nothing while the boards go on receiving.
  QUdpSocket thief;
  const bool thief_bound =
      thief.bind(QHostAddress::LocalHost, port,
                 QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
  QUdpSocket thief_any;
  const bool thief_any_bound =
      thief_any.bind(QHostAddress::AnyIPv4, port,
                     QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
  for (int i = 0; i < 5; ++i) send(QByteArray::number(100 + i) + ",7", port);
  ASSERT_TRUE(test::wait_until([&] { return targets(3).t1 == 104; }, 5000));
  for (int b = 1; b <= 3; ++b) EXPECT_EQ(targets(b).t1, 104) << b;
  test::pump_for(100);
  EXPECT_FALSE(thief_bound && thief.hasPendingDatagrams());
  EXPECT_FALSE(thief_any_bound && thief_any.hasPendingDatagrams());

  // Picking the mode again while the input runs starts nothing and keeps the targets.
  EXPECT_EQ(start(1), std::nullopt);
  EXPECT_EQ(targets(1).t1, 104);

  // A board that leaves gets nothing more; the others still do.
  inputs_.leave(2);
  send("9,9", port);
  ASSERT_TRUE(test::wait_until([&] { return targets(1).t1 == 9 && targets(3).t1 == 9; }, 5000));
  EXPECT_EQ(targets(2).t1, 104);

  const auto t0 = std::chrono::steady_clock::now();
  inputs_.shutdown(0.6);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(650));
  EXPECT_FALSE(inputs_.running(1));
}

TEST_F(SharedInput, IntsCsvGivesEachBoardItsOwnFields) {
  const quint16 port = test::free_udp_port();
  use_config(
      QStringLiteral(R"({"port": %1, "format": "ints_csv", "fields": {"1": [0, 1], "3": [4, 5]}})")
          .arg(port));
  EXPECT_EQ(start(1), std::nullopt);
  EXPECT_EQ(start(2)->key, "udp_board_not_listed");
  EXPECT_EQ(start(3), std::nullopt);
  ASSERT_TRUE(test::wait_until([&] { return inputs_.bound(1) && inputs_.bound(3); }, 5000));
  EXPECT_FALSE(inputs_.running(2));
  EXPECT_FALSE(inputs_.settings(2).second) << "the loop of an unlisted board sends nothing";

  send("10,11,20,21,30,31", port);
  ASSERT_TRUE(test::wait_until([&] { return targets(3).t1.has_value(); }, 5000));
  ASSERT_TRUE(test::wait_until([&] { return targets(1).t1.has_value(); }, 5000));
  EXPECT_EQ(targets(1).t1, 10);
  EXPECT_EQ(targets(1).t2, 11);
  EXPECT_EQ(targets(3).t1, 30);
  EXPECT_EQ(targets(3).t2, 31);
  EXPECT_FALSE(targets(2).t1.has_value());

  // Too few values for board 3: board 1 takes its pair, board 3 keeps its own and says why.
  send("40,41,50", port);
  ASSERT_TRUE(test::wait_until([&] { return targets(1).t1 == 40; }, 5000));
  ASSERT_TRUE(test::wait_until([&] { return inputs_.status(3).last_ignored.has_value(); }, 5000));
  EXPECT_EQ(targets(3).t1, 30);
  EXPECT_EQ(inputs_.status(3).last_ignored->key, "udp_ignored_missing_field");
}

// A datagram over 4096 bytes is ignored whole: cut short, 4090 blanks and "512,600" would read as
// "512,60".
TEST_F(SharedInput, OversizedDatagramIsIgnored) {
  const quint16 port = test::free_udp_port();
  use_config(QStringLiteral(R"({"port": %1})").arg(port));
  EXPECT_EQ(start(1), std::nullopt);
  ASSERT_TRUE(test::wait_until([&] { return inputs_.bound(1); }, 5000));
  const QByteArray big = QByteArray(4090, ' ') + "512,600";
  ASSERT_EQ(big.size(), 4097);
  send(big, port);
  ASSERT_TRUE(test::wait_until([&] { return inputs_.status(1).last_ignored.has_value(); }, 5000));
  EXPECT_FALSE(targets(1).t1.has_value());
  EXPECT_EQ(inputs_.status(1).last_ignored->key, "udp_ignored_too_large");
  EXPECT_EQ(udp_reason_text(*inputs_.status(1).last_ignored, "en"), "4097 bytes, more than 4096");

  send(QByteArray(4089, ' ') + "512,600", port);  // 4096 bytes: taken
  ASSERT_TRUE(test::wait_until([&] { return targets(1).t1.has_value(); }, 5000));
  EXPECT_EQ(targets(1).t2, 600);
}

TEST_F(SharedInput, TakenPortOrBrokenFileIsReportedAndTriedAgain) {
  QUdpSocket taker;  // another program holds the port
  ASSERT_TRUE(taker.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
  const quint16 port = taker.localPort();
  use_config(QStringLiteral(R"({"port": %1})").arg(port));
  EXPECT_EQ(start(1), std::nullopt);
  ASSERT_TRUE(test::wait_until([&] { return inputs_.status(1).problem.has_value(); }, 5000));
  const UdpStatus s = inputs_.status(1);
  EXPECT_FALSE(s.bound);
  EXPECT_EQ(udp_status_lines(s, "en"),
            QStringList{QStringLiteral("UDP port %1 is in use by another program").arg(port)});
  EXPECT_EQ(udp_status_lines(s, "pl"),
            QStringList{QStringLiteral("Port UDP %1 jest używany przez inny program").arg(port)});

  // Once the port is free, the next start request listens.
  taker.close();
  EXPECT_EQ(start(1), std::nullopt);
  ASSERT_TRUE(test::wait_until([&] { return inputs_.bound(1); }, 5000));
  EXPECT_EQ(inputs_.status(1).problem, std::nullopt);

  // The file breaks while the input runs: the board's input is off (the loop sends nothing) and
  // the card says why.
  use_config(QStringLiteral(R"({"port": %1, "enabled": "yes"})").arg(port));
  EXPECT_FALSE(inputs_.settings(1).second);
  EXPECT_EQ(inputs_.status(1).problem->key, "udp_enabled_not_bool");
  EXPECT_EQ(start(2)->key, "udp_enabled_not_bool");
  EXPECT_FALSE(inputs_.running(2));

  // Switched off in the file: nothing starts.
  use_config(QStringLiteral(R"({"port": %1, "enabled": false})").arg(port));
  EXPECT_EQ(start(2)->key, "udp_off_disabled");
  EXPECT_FALSE(inputs_.running(2));

  // An address in dotted form that is not one of this machine's (a documentation address).
  use_config(QStringLiteral(R"({"port": %1, "bind_ip": "192.0.2.1"})").arg(port));
  EXPECT_EQ(start(3), std::nullopt);
  ASSERT_TRUE(test::wait_until([&] { return inputs_.status(3).problem.has_value(); }, 5000));
  EXPECT_EQ(udp_status_lines(inputs_.status(3), "en"),
            QStringList{"UDP input off: 192.0.2.1 is not an IPv4 address of this machine"});
}

}  // namespace
}  // namespace velmarin
