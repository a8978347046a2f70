/*
 * Runs typed COM numbers through parse_com_number and checks the port name and the error key,
 * exactly one of which is filled in each case.
 */
#include "board/com_number.h"

#include <gtest/gtest.h>

namespace velmarin {
namespace {

TEST(ComNumber, EntryTable) {
  const QString not_a_number = "com_enter_number";
  const QString out_of_range = "com_out_of_range";
  // Blanks around the number are dropped but one between digits is refused, and a sign is refused
  // even before a number that is in range.
  const std::vector<std::tuple<QString, QString, QString>> cases = {
      {" 12 ", "COM12", ""},
      {"007", "COM7", ""},
      {"1", "COM1", ""},
      {"256", "COM256", ""},
      {"0", "", out_of_range},
      {"257", "", out_of_range},
      {"0000000000000000000000007", "COM7", ""},
      {"99999999999999999999", "", out_of_range},
      {"", "", not_a_number},
      {"   ", "", not_a_number},
      {"7a", "", not_a_number},
      {"-7", "", not_a_number},
      {"+7", "", not_a_number},
      {"7 8", "", not_a_number},
  };
  for (const auto& [text, port, error] : cases) {
    const ParsedCom parsed = parse_com_number(text);
    EXPECT_EQ(parsed.port, port) << "'" << text << "'";
    EXPECT_EQ(parsed.error_key, error) << "'" << text << "'";
  }
}

}  // namespace
}  // namespace velmarin
