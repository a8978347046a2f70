#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace velmarin {

// One decoded five-byte bracket frame: '[' id v1 v2 ']'. Where a frame carries a 16-bit number,
// v1 is the high byte and v2 the low byte.
struct Frame {
  std::uint8_t id = 0;
  std::uint8_t v1 = 0;
  std::uint8_t v2 = 0;

  int word() const { return v1 * 256 + v2; }
  friend bool operator==(const Frame&, const Frame&) = default;
};

inline constexpr std::uint8_t kFrameStart = 0x5B;  // '['
inline constexpr std::uint8_t kFrameEnd = 0x5D;    // ']'
inline constexpr int kFrameSize = 5;

// Raised by build_frame when v1 or v2 does not fit a byte.
class FrameValueError : public std::invalid_argument {
 public:
  FrameValueError() : std::invalid_argument("v1/v2 must be 0..255") {}
};

// The five wire bytes of a frame. Only the low 8 bits of the id are used; v1 and v2 must lie in
// 0..255, otherwise FrameValueError is thrown and nothing is produced.
QByteArray build_frame(int id_byte, int v1, int v2);

// A frame whose id, v1 and v2 are three ASCII characters: read requests ("rd" + id), "sav", "ena".
QByteArray build_cmd3(char c1, char c2, char c3);

// Incremental decoder of the received byte stream. Owned and fed by one thread.
// Invariant between calls: the buffer is empty or holds 1..4 bytes starting with '['.
class FrameParser {
 public:
  // Returns every complete frame found, in stream order; keeps an unfinished frame for later.
  std::vector<Frame> feed(QByteArrayView data);
  // The same, appending to `out`: a caller that keeps `out` between calls allocates nothing.
  void feed(QByteArrayView data, std::vector<Frame>& out);

  // Bytes carried over to the next call (at most four).
  QByteArrayView buffered() const { return QByteArrayView(buffer_); }

 private:
  QByteArray buffer_;
};

}  // namespace velmarin
