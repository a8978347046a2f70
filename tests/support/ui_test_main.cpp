#include <gtest/gtest.h>

#include <QApplication>

#include "ui/theme.h"

// Widget tests: a QApplication (offscreen unless a platform is set) with the program's theme.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  velmarin::theme::apply_theme(app);
  return RUN_ALL_TESTS();
}
