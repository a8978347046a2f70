/*
 * Checks how a COM name is resolved through links in the directory named by VELMARIN_PORT_DIR. The
 * fixture points that variable at a temporary directory, so no real port is needed.
 */
#include "link/port_names.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace velmarin {
namespace {

class PortNames : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be read before the next line overwrites it; TearDown puts this value back for later
    // tests.
    saved_ = qgetenv("VELMARIN_PORT_DIR");
    qputenv("VELMARIN_PORT_DIR", dir_.path().toUtf8());
  }
  void TearDown() override { qputenv("VELMARIN_PORT_DIR", saved_); }
  QTemporaryDir dir_;
  QByteArray saved_;
};

TEST_F(PortNames, ComNameResolvesThroughTheLinkToTheRealDevice) {
  QFile target(dir_.filePath("ttyFAKE0"));
  ASSERT_TRUE(target.open(QIODevice::WriteOnly));
  ASSERT_TRUE(QFile::link(target.fileName(), dir_.filePath("COM7")));
  const PortLocation loc = resolve_port("COM7");
  EXPECT_TRUE(loc.error.isEmpty());
  EXPECT_EQ(loc.device, target.fileName());
}

TEST_F(PortNames, MissingOrDanglingLinkNamesEveryPlaceTried) {
  // COM9 is a link whose target was never created, while COM250 has no link at all; both must fail
  // alike.
  ASSERT_TRUE(QFile::link(dir_.filePath("gone"), dir_.filePath("COM9")));  // an unplugged board
  for (const char* name : {"COM9", "COM250"}) {
    const PortLocation loc = resolve_port(name);
    EXPECT_TRUE(loc.device.isEmpty()) << name;
    // Guards first() and last() below, and makes sure that they are different entries.
    ASSERT_GE(loc.tried.size(), 2) << name;
    EXPECT_EQ(loc.tried.first(), dir_.filePath(name));
    EXPECT_EQ(loc.tried.last(), QStringLiteral("/dev/") + name);
    for (const QString& path : loc.tried)
      EXPECT_TRUE(loc.error.contains(path)) << loc.error.toStdString();
  }
}

}  // namespace
}  // namespace velmarin
