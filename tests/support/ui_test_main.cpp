#include <gtest/gtest.h>

#include <QApplication>

#include "support/config_home.h"
#include "ui/theme.h"

// Widget tests: a QApplication (offscreen unless a platform is set) with the program's theme. The
// main window reads and writes the user's settings: a test never touches the real ones.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const velmarin::test::TempConfigHome config_home;
  QApplication app(argc, argv);
  velmarin::theme::apply_theme(app);
  return RUN_ALL_TESTS();
}
