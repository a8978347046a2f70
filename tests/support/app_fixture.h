#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/app.h"
#include "support/config_home.h"
#include "support/port_dir.h"
#include "support/qt_wait.h"
#include "support/scripted_prompter.h"
#include "support/temp_logs.h"

namespace velmarin::test {

// The program's main window, shown, over a port folder with no boards (a connect keeps
// retrying), logs and the user's settings in temporary folders and message boxes answered by a
// script. `settle_ms`:
// how long the event loop runs after the window is shown (start-up passes, first draws).
class AppFixture : public ::testing::Test {
 protected:
  explicit AppFixture(int settle_ms = 350) : settle_ms_(settle_ms) {}

  void SetUp() override {
    app_ = std::make_unique<App>(&prompter_, "en");
    app_->show();
    pump_for(settle_ms_);
  }
  void TearDown() override { app_.reset(); }

  TempLogs logs_;
  TempConfigHome config_home_;
  PortDir ports_;
  ScriptedPrompter prompter_;
  std::unique_ptr<App> app_;

 private:
  int settle_ms_;
};

}  // namespace velmarin::test
