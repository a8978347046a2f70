/*
 * Builds the byte frames for read requests, commands and parameter values, leaving the framing
 * itself to build_cmd3 and build_frame.
 */
#include "board/params/wire.h"

#include <algorithm>

#include "link/frame.h"

namespace velmarin::wire {

QByteArray read_request(char id) {
  return build_cmd3('r', 'd', id);
}
QByteArray save_command() {
  return build_cmd3('s', 'a', 'v');
}
QByteArray enable_command() {
  return build_cmd3('e', 'n', 'a');
}

QByteArray word_frame(char letter, long long value) {
  // 300 is sent as 1 and 44; -5 becomes 0 and 70000 becomes 65535.
  const long long word = std::clamp<long long>(value, 0, 65535);
  return build_frame(static_cast<unsigned char>(letter), static_cast<int>(word >> 8),
                     static_cast<int>(word & 0xFF));
}

// Nothing is clamped here: 300 goes out as 44, so values need checking beforehand.
QByteArray byte_pair_frame(char letter, long long v1, long long v2) {
  // Two's complement low bits equal Python's modulo 256 for negative values too.
  return build_frame(static_cast<unsigned char>(letter), static_cast<int>(v1 & 0xFF),
                     static_cast<int>(v2 & 0xFF));
}

}  // namespace velmarin::wire
