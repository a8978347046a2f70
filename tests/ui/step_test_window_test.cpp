#include <gtest/gtest.h>

#include <QPushButton>

#include "app/app.h"
#include "board/board_controller.h"
#include "support/app_fixture.h"
#include "support/qt_wait.h"
#include "ui/board_panel.h"
#include "ui/step_test_window.h"

namespace velmarin {
namespace {

using StepTestWindowTest = test::AppFixture;

// The Plots card's button opens one window per board, named after it in the current language; a
// run the board cannot take is refused in words, and the window closes cleanly.
TEST_F(StepTestWindowTest, OneWindowPerBoardThatFollowsTheLanguageAndForwardsRun) {
  auto* button = app_->panel(0)->findChild<QPushButton*>(QStringLiteral("btn_step_test"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QStringLiteral("Step test…"));
  button->click();
  button->click();
  const auto windows = app_->findChildren<StepTestWindow*>();
  ASSERT_EQ(windows.size(), 1);
  StepTestWindow* w = windows.front();
  const QString board = app_->panel(0)->board().board_name();
  EXPECT_EQ(w->windowTitle(), board + QStringLiteral(" — Step test"));

  app_->set_language("pl");
  EXPECT_EQ(w->windowTitle(), board + QStringLiteral(" — test skoku"));
  EXPECT_EQ(button->text(), QStringLiteral("Test skoku…"));

  const std::size_t asked = prompter_.asked.size();
  w->findChild<QPushButton*>(QStringLiteral("step_btn_run"))->click();
  ASSERT_EQ(prompter_.asked.size(), asked + 1);
  EXPECT_EQ(prompter_.asked.back().text,
            QStringLiteral("Najpierw połącz płytkę (jej port musi być otwarty)."));
  EXPECT_TRUE(app_->panel(0)->board().step_test().runs().empty());

  w->close();
  test::pump_for(50);
  EXPECT_TRUE(app_->findChildren<StepTestWindow*>().isEmpty());
}

}  // namespace
}  // namespace velmarin
