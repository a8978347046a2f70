#include <gtest/gtest.h>

#include <QCoreApplication>

// Every test runs with a QCoreApplication: workers and controllers use Qt event loops and timers.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
