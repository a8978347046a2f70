/*
 * Pins down two helpers for connection messages: one sorts the error text of a failed opening into
 * a PortProblem, which in turn selects a hint key, and the other writes the ports present as one
 * line of text.
 */
#include "link/port_diagnosis.h"

#include <gtest/gtest.h>

namespace velmarin {
namespace {

TEST(PortDiagnosis, ErrorTextsGiveTheirKind) {
  const std::vector<std::pair<QString, PortProblem>> cases = {
      // A lock file held by a live process: Qt calls it a permission error, it is a busy port.
      {"Permission error while locking the device", PortProblem::kBusy},
      {"Device or resource busy", PortProblem::kBusy},
      {"Permission denied", PortProblem::kNoAccess},
      {"Operation not permitted", PortProblem::kNoAccess},
      {"COM12 not found (tried /tmp/p/COM12, /dev/COM12)", PortProblem::kMissing},
      {"no such device: COM3", PortProblem::kMissing},
      {"No such file or directory", PortProblem::kMissing},
      {"Inappropriate ioctl for device", PortProblem::kNotSerial},
      {"Unknown error", PortProblem::kUnknown},
      {"", PortProblem::kUnknown},
  };
  for (const auto& [text, kind] : cases) {
    EXPECT_EQ(classify_port_error(text), kind) << text.toStdString();
  }
  // An unknown problem has no hint, so callers must expect an empty key.
  EXPECT_TRUE(port_hint_key(PortProblem::kUnknown).isEmpty());
  EXPECT_EQ(port_hint_key(PortProblem::kNoAccess), "conn_hint_access");
}

TEST(PortDiagnosis, PortListNamesWhatAUserMatchesABoardBy) {
  // The four ports cover both details, none, a name with spaces around it that are trimmed, and a
  // serial number alone. Without details the brackets are left out too.
  const QList<PresentPort> ports = {{"/dev/ttyACM0", "Arduino Uno", "8573531"},
                                    {"/dev/ttyUSB0", "", ""},
                                    {"/dev/ttyUSB1", " CH340 ", ""},
                                    {"/dev/ttyS0", "", "X1"}};
  EXPECT_EQ(port_list_text(ports),
            "/dev/ttyACM0 (Arduino Uno, SN 8573531), /dev/ttyUSB0, /dev/ttyUSB1 (CH340), "
            "/dev/ttyS0 (SN X1)");
  // With a limit of 2, the other 4 - 2 = 2 ports are only counted. A limit equal to the number of
  // ports adds no such tail.
  EXPECT_EQ(port_list_text(ports, 2),
            "/dev/ttyACM0 (Arduino Uno, SN 8573531), /dev/ttyUSB0, \u2026 (+2)");
  EXPECT_EQ(port_list_text(ports, 4), port_list_text(ports));
  EXPECT_EQ(port_list_text({}), "");
}

}  // namespace
}  // namespace velmarin
