// The enable command starts the UDP input when the board is in UDP mode, and only then.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUdpSocket>

#include "support/board_fixture.h"

namespace velmarin {
namespace {

class UdpEnable : public test::BoardFixture {
 protected:
  void SetUp() override {
    saved_config_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(QDir(config_.path()).mkpath("velmarin"));
    QFile f(config_.filePath("velmarin/udp_config.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral(R"({"port": %1, "timeout_ms": "400"})").arg(probe.localPort()).toUtf8());
    test::BoardFixture::SetUp();
  }
  void TearDown() override {
    test::BoardFixture::TearDown();
    qputenv("XDG_CONFIG_HOME", saved_config_);
  }
  QTemporaryDir config_;
  QByteArray saved_config_;
};

TEST_F(UdpEnable, EnableInUdpModeStartsTheInputAndCopiesItsSettings) {
  connect_board();  // in Manual
  board().commands().enable_board();
  test::pump_for(300);
  EXPECT_FALSE(board().udp().running()) << "not in UDP mode";

  board().var_mode.set("UDP pass-through");  // shown, but not picked
  board().commands().enable_board();
  ASSERT_TRUE(test::wait_until([&] { return board().udp().bound(); }, 5000));
  EXPECT_EQ(board().motion_shared().copy_udp().timeout_ms, 400);
  EXPECT_EQ(board().motion_shared().copy_snapshot().mode_code, "udp");
  board().shutdown_motion();
  EXPECT_FALSE(board().udp().running());
  EXPECT_FALSE(board().motion().running());
}

}  // namespace
}  // namespace velmarin
