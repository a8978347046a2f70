// The enable command starts the UDP input when the board is in UDP mode, and only then.
#include <gtest/gtest.h>

#include <optional>

#include "support/board_fixture.h"
#include "support/udp_config_home.h"

namespace velmarin {
namespace {

class UdpEnable : public test::BoardFixture {
 protected:
  void SetUp() override {
    const quint16 port = test::free_udp_port();
    ASSERT_NE(port, 0);
    config_.emplace(QStringLiteral(R"({"port": %1, "timeout_ms": "400"})").arg(port).toUtf8());
    ASSERT_TRUE(config_->ok());
    test::BoardFixture::SetUp();
  }
  void TearDown() override {
    test::BoardFixture::TearDown();
    config_.reset();
  }
  std::optional<test::UdpConfigHome> config_;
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
