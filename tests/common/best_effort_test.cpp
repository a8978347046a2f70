/*
 * Checks that best_effort() turns an exception into a false return and a log message, and that
 * such messages appear only when the matching Qt logging category is enabled. The fixture installs
 * a message handler that stores each message as "category: text", so a test sets a filter rule,
 * lets steps fail and then compares lines(). Handler and filter rules belong to the whole process,
 * which is why they are put back after each test. A FirstFailureOnly object passed along with the
 * calls limits them to one message between them.
 */
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QMutex>
#include <QStringList>

#include <stdexcept>
#include <thread>
#include <vector>

#include "board/board_log.h"
#include "common/best_effort.h"
#include "common/common_log.h"
#include "firmware/firmware_log.h"
#include "i18n/i18n_log.h"
#include "link/link_log.h"
#include "motion/motion_log.h"
#include "plots/plots_log.h"
#include "profiles/profiles_log.h"

namespace velmarin {
namespace {

// Collects what reaches Qt's message handler, with the category it came through.
class CapturedMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      QMutexLocker lock(&mutex_);
      // The list is static and outlives the fixture object, so lines from an earlier test would
      // otherwise be counted here.
      lines_.clear();
    }
    previous_ = qInstallMessageHandler(&CapturedMessages::handle);
  }
  void TearDown() override {
    // Without this, Qt would go on sending the messages of later tests to this fixture's handler.
    qInstallMessageHandler(previous_);
    QLoggingCategory::setFilterRules(QString());
  }

  // Returns a copy made under the lock, so the caller can compare it while other threads may still
  // be logging.
  static QStringList lines() {
    QMutexLocker lock(&mutex_);
    return lines_;
  }
  // Rules the test sets would be overridden by QT_LOGGING_RULES from outside.
  static bool rules_from_environment() { return qEnvironmentVariableIsSet("QT_LOGGING_RULES"); }

 private:
  // Qt takes a plain function pointer, so the handler is static and has no fixture object to write
  // to; hence the static list. It runs on whichever thread logs, which is why it takes the mutex.
  static void handle(QtMsgType, const QMessageLogContext& context, const QString& text) {
    QMutexLocker lock(&mutex_);
    lines_ << QString::fromUtf8(context.category) + QStringLiteral(": ") + text;
  }

  static inline QMutex mutex_;
  static inline QStringList lines_;
  QtMessageHandler previous_ = nullptr;
};

// Has no std::exception base and so no what(): it drives the path that must report a failure
// without any text.
struct NotAStdException {};

TEST_F(CapturedMessages, AFailedStepReturnsFalseAndLogsOnceWhenEnabled) {
  QLoggingCategory::setFilterRules(QStringLiteral("velmarin.common=true"));
  int after = 0;
  EXPECT_TRUE(best_effort(lcCommon(), "counting", [&] { ++after; }));
  EXPECT_FALSE(
      best_effort(lcCommon(), "writing the row", [] { throw std::runtime_error("disk full"); }));
  EXPECT_FALSE(best_effort(lcCommon(), "refreshing the label", [] { throw NotAStdException{}; }));
  ++after;  // the caller carries on
  // One count comes from the step that succeeded and one from the line after the failures, which
  // is reached only if neither exception got out of best_effort().
  EXPECT_EQ(after, 2);
  EXPECT_EQ(lines(), QStringList({
                         "velmarin.common: writing the row failed, carried on: disk full",
                         "velmarin.common: refreshing the label failed, carried on: an exception "
                         "that carries no text",
                     }));
}

TEST_F(CapturedMessages, LogCaughtWritesAboutTheExceptionBeingHandledOnly) {
  QLoggingCategory::setFilterRules(QStringLiteral("velmarin.*=true"));
  // No exception is being handled here, so this call must write nothing; the expected list below
  // holds only the message from the catch block.
  log_caught(lcProfiles(), "outside any handler");
  try {
    throw std::out_of_range("row 7");
  } catch (...) {
    log_caught(lcProfiles(), "saving the file");
  }
  EXPECT_EQ(lines(), QStringList({"velmarin.profiles: saving the file failed, carried on: row 7"}));
}

TEST_F(CapturedMessages, NothingIsWrittenWhileTheCategoryIsOff) {
  if (rules_from_environment()) GTEST_SKIP() << "QT_LOGGING_RULES is set";
  // No rule is set yet, so this covers the default state; the next call covers an explicit
  // "false". The return value still reports the failure when nothing is logged.
  EXPECT_FALSE(best_effort(lcCommon(), "writing the row", [] { throw std::runtime_error("x"); }));
  QLoggingCategory::setFilterRules(QStringLiteral("velmarin.common=false"));
  EXPECT_FALSE(best_effort(lcCommon(), "writing the row", [] { throw std::runtime_error("x"); }));
  // Another folder's category enabled does not open this one.
  QLoggingCategory::setFilterRules(QStringLiteral("velmarin.link=true"));
  EXPECT_FALSE(best_effort(lcCommon(), "writing the row", [] { throw std::runtime_error("x"); }));
  EXPECT_TRUE(lines().isEmpty()) << lines().join('\n').toStdString();
}

TEST_F(CapturedMessages, FirstFailureOnlyLogsTheFirstWrittenFailureOfItsSite) {
  if (rules_from_environment()) GTEST_SKIP() << "QT_LOGGING_RULES is set";
  FirstFailureOnly once;
  auto fail = [] { throw std::runtime_error("gone"); };
  // While the category is off nothing is written, and the site keeps its one message.
  EXPECT_FALSE(best_effort(lcLink(), "polling", once, fail));
  QLoggingCategory::setFilterRules(QStringLiteral("velmarin.*=true"));
  // Three failures share one FirstFailureOnly and give one line. The earlier failure, with the
  // category off, must not have used up that message.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(best_effort(lcLink(), "polling", once, fail));
  EXPECT_TRUE(best_effort(lcLink(), "polling", once, [] {}));
  EXPECT_EQ(lines(), QStringList({"velmarin.link: polling failed, carried on: gone (later "
                                  "failures here are not logged)"}));

  // A failure at another site is still written.
  FirstFailureOnly other;
  // A guard of its own gives this site its own message, which makes two lines in all.
  EXPECT_FALSE(best_effort(lcLink(), "ticking", other, fail));
  EXPECT_EQ(lines().size(), 2);
}

TEST_F(CapturedMessages, FirstFailureOnlyHoldsAcrossThreads) {
  QLoggingCategory::setFilterRules(QStringLiteral("velmarin.motion=true"));
  FirstFailureOnly once;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The guard is captured by reference, so the threads must be joined before it goes out of
    // scope. Together they fail 4 x 200 = 800 times, and only one of those failures may be
    // written.
    threads.emplace_back([&once] {
      for (int i = 0; i < 200; ++i) {
        best_effort(lcMotion(), "tick", once, [] { throw std::runtime_error("no"); });
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(lines().size(), 1);
}

TEST(LoggingCategories, EachFolderHasItsOwnCategoryOffByDefault) {
  if (qEnvironmentVariableIsSet("QT_LOGGING_RULES")) GTEST_SKIP() << "QT_LOGGING_RULES is set";
  QLoggingCategory::setFilterRules(QString());
  const struct {
    // Held by reference because QLoggingCategory cannot be copied.
    const QLoggingCategory& category;
    const char* name;
  } cases[] = {
      {lcCommon(), "velmarin.common"}, {lcI18n(), "velmarin.i18n"},
      {lcLink(), "velmarin.link"},     {lcMotion(), "velmarin.motion"},
      {lcPlots(), "velmarin.plots"},   {lcFirmware(), "velmarin.firmware"},
      {lcBoard(), "velmarin.board"},   {lcProfiles(), "velmarin.profiles"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(c.category.categoryName(), c.name);
    EXPECT_FALSE(c.category.isDebugEnabled());
    EXPECT_FALSE(c.category.isWarningEnabled());
    // Only the lower levels are off by default; critical messages still get through without any
    // rule.
    EXPECT_TRUE(c.category.isCriticalEnabled());
  }
}

}  // namespace
}  // namespace velmarin
