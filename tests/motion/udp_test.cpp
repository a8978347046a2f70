// UDP target input: the datagram parser, the configuration file and a real socket on loopback.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <chrono>

#include "fuzz/udp_parse_check.h"
#include "motion/motion_loop.h"
#include "motion/udp_config.h"
#include "motion/udp_listener.h"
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

TEST(UdpParse, SeedCorpusKeepsPassing) {
  const QDir dir(QStringLiteral(VELMARIN_UDP_CORPUS_DIR));
  const QStringList seeds = dir.entryList(QDir::Files);
  ASSERT_FALSE(seeds.isEmpty());
  for (const QString& name : seeds) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(fuzz::check_udp_datagram(f.readAll()), QString()) << name.toStdString();
  }
}

TEST(UdpConfigFile, MergeRulesAndReadings) {
  struct Case {
    const char* name;
    std::optional<QByteArray> file;  // nullopt: no file
    bool enabled;
    std::optional<quint16> port;
    QString bind;
    QString map_m1;
    QString map_m2;
  };
  const std::vector<Case> cases = {
      {"no file", std::nullopt, true, 4123, "127.0.0.1", "v1", "v2"},
      {"only port", R"({"port": 5000})", true, 5000, "127.0.0.1", "v1", "v2"},
      {"map with only m2", R"({"map": {"m2": "x"}})", true, 4123, "127.0.0.1", "v1", "x"},
      {"an array", R"([1, 2])", true, 4123, "127.0.0.1", "v1", "v2"},
      {"invalid JSON", R"({"port": )", true, 4123, "127.0.0.1", "v1", "v2"},
      {"enabled false", R"({"enabled": false})", false, 4123, "127.0.0.1", "v1", "v2"},
      {"enabled 0", R"({"enabled": 0})", false, 4123, "127.0.0.1", "v1", "v2"},
      {"enabled empty text", R"({"enabled": ""})", false, 4123, "127.0.0.1", "v1", "v2"},
      {"enabled []", R"({"enabled": []})", false, 4123, "127.0.0.1", "v1", "v2"},
      {"enabled {}", R"({"enabled": {}})", false, 4123, "127.0.0.1", "v1", "v2"},
      {"enabled null", R"({"enabled": null})", false, 4123, "127.0.0.1", "v1", "v2"},
      {"enabled text", R"({"enabled": "no"})", true, 4123, "127.0.0.1", "v1", "v2"},
      {"open on purpose", R"({"bind_ip": "0.0.0.0"})", true, 4123, "0.0.0.0", "v1", "v2"},
      {"empty bind and zero port", R"({"bind_ip": "", "port": 0})", true, 4123, "127.0.0.1", "v1",
       "v2"},
      {"port out of range", R"({"port": 70000})", true, std::nullopt, "127.0.0.1", "v1", "v2"},
      {"port fraction", R"({"port": 4123.5})", true, std::nullopt, "127.0.0.1", "v1", "v2"},
      {"port as text", R"({"port": "4200"})", true, 4200, "127.0.0.1", "v1", "v2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const UdpConfig cfg = udp_config_from_json(c.file.value_or(QByteArray()), c.file.has_value());
    EXPECT_EQ(cfg.enabled(), c.enabled);
    EXPECT_EQ(cfg.port(), c.port);
    EXPECT_EQ(cfg.bind_ip(), c.bind);
    EXPECT_EQ(cfg.format(), "two_ints_csv");
    const QJsonObject map = cfg.values.value("map").toObject();
    EXPECT_EQ(map.value("m1").toString(), c.map_m1);
    EXPECT_EQ(map.value("m2").toString(), c.map_m2);
  }
  QString why;
  EXPECT_FALSE(udp_config_from_json(R"({"port": "x"})").port(&why));
  EXPECT_TRUE(why.contains("port")) << why.toStdString();
}

TEST(UdpConfigFile, UserConfigFolderComesFirst) {
  const test::UdpConfigHome home(R"({"port": 4999, "timeout_ms": 400})");
  ASSERT_TRUE(home.ok());
  const UdpConfig cfg = udp_load_config();
  EXPECT_EQ(cfg.port(), 4999);
  EXPECT_EQ(cfg.timeout_text(), "400");
  EXPECT_EQ(udp_config_candidates().value(0), home.file_path());
}

UdpConfig config_for(quint16 port, bool enabled = true) {
  return udp_config_from_json(QStringLiteral(R"({"port": %1, "enabled": %2})")
                                  .arg(port)
                                  .arg(enabled ? "true" : "false")
                                  .toUtf8());
}

TEST(UdpListener, DatagramsOnLoopbackSetTheTargets) {
  MotionShared shared;
  QStringList log;
  UdpListener listener(shared, MotionClock::real().monotonic, [&](const QString& l) { log << l; });
  const quint16 port = test::free_udp_port();
  listener.udp_start_listener(config_for(port));
  ASSERT_TRUE(test::wait_until([&] { return listener.bound(); }, 5000));
  EXPECT_FALSE(shared.copy_udp().t1.has_value());

  QUdpSocket sender;
  sender.writeDatagram("512,600\n", QHostAddress::LocalHost, port);
  ASSERT_TRUE(test::wait_until([&] { return listener.accepted() == 1; }, 5000));
  UdpTargets u = shared.copy_udp();
  EXPECT_EQ(u.t1, 512);
  EXPECT_EQ(u.t2, 600);
  EXPECT_GT(u.last_rx, 0.0);
  const double rx = u.last_rx;

  sender.writeDatagram("garbage", QHostAddress::LocalHost, port);
  sender.writeDatagram("7,8", QHostAddress::LocalHost, port);
  ASSERT_TRUE(test::wait_until([&] { return listener.accepted() == 2; }, 5000));
  u = shared.copy_udp();
  EXPECT_EQ(u.t1, 7) << "the malformed one in between changed nothing";
  EXPECT_GT(u.last_rx, rx);

  // A second start while it runs changes nothing.
  listener.udp_start_listener(config_for(port));
  EXPECT_EQ(shared.copy_udp().t1, 7);

  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(listener.udp_shutdown_listener(0.6));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(650));
  EXPECT_TRUE(log.isEmpty());
}

TEST(UdpListener, DisabledTakenOrInvalidPortsStartNoListener) {
  MotionShared shared;
  QStringList log;
  UdpListener listener(shared, MotionClock::real().monotonic, [&](const QString& l) { log << l; });
  listener.udp_start_listener(config_for(test::free_udp_port(), false));
  EXPECT_FALSE(listener.running());

  listener.udp_start_listener(udp_config_from_json(R"({"port": 0.5})"));
  EXPECT_FALSE(listener.running());
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains("0.5")) << log[0].toStdString();

  QUdpSocket taker;  // holds the port without sharing it
  ASSERT_TRUE(taker.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
  listener.udp_start_listener(config_for(taker.localPort()));
  ASSERT_TRUE(test::wait_until([&] { return !listener.running(); }, 5000));
  EXPECT_FALSE(listener.bound());
  // The next start request tries again.
  listener.udp_start_listener(config_for(test::free_udp_port()));
  ASSERT_TRUE(test::wait_until([&] { return listener.bound(); }, 5000));
}

}  // namespace
}  // namespace velmarin
