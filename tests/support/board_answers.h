#pragma once

#include <vector>

#include "board/params/params.h"
#include "board/params/wire.h"
#include "link/frame.h"

namespace velmarin::test {

// The answers a board holding `values` gives to the read-back requests, in request order (the
// PWM frequency's second value is `fpwm_other`). A key missing from `values` answers 0.
inline std::vector<Frame> board_answers(const ParamSet& values, int fpwm_other = 20) {
  auto n = [&](const char* key) { return values.value(QLatin1String(key)).toInt(); };
  auto word = [](char id, int v) {
    return Frame{static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(v >> 8),
                 static_cast<std::uint8_t>(v & 0xFF)};
  };
  auto pair = [](char id, int a, int b) {
    return Frame{static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(a),
                 static_cast<std::uint8_t>(b)};
  };
  return {pair('~', n("fpwm_khz"), fpwm_other),
          pair('Y', n("fpid_div") * 16, 0),
          word('D', n("kp1")),
          word('E', n("kp2")),
          word('G', n("ki1")),
          word('H', n("ki2")),
          word('J', n("kd1")),
          word('K', n("kd2")),
          word('M', n("ks1")),
          word('N', n("ks2")),
          pair('P', n("pwmmin1"), n("pwmmax1")),
          pair('Q', n("pwmmin2"), n("pwmmax2")),
          pair('V', n("dead1"), n("pwmrev1")),
          pair('W', n("dead2"), n("pwmrev2")),
          pair('S', n("lim1"), n("clip1")),
          pair('T', n("lim2"), n("clip2")),
          pair('Z', 0, 0)};
}

}  // namespace velmarin::test
