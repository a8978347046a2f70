#include "link/frame.h"

#include <cstring>

namespace velmarin {

QByteArray build_frame(int id_byte, int v1, int v2) {
  if (v1 < 0 || v1 > 255 || v2 < 0 || v2 > 255) throw FrameValueError();
  const char bytes[kFrameSize] = {static_cast<char>(kFrameStart), static_cast<char>(id_byte & 0xFF),
                                  static_cast<char>(v1), static_cast<char>(v2),
                                  static_cast<char>(kFrameEnd)};
  return QByteArray(bytes, kFrameSize);
}

QByteArray build_cmd3(char c1, char c2, char c3) {
  return build_frame(static_cast<unsigned char>(c1), static_cast<unsigned char>(c2),
                     static_cast<unsigned char>(c3));
}

std::vector<Frame> FrameParser::feed(QByteArrayView data) {
  std::vector<Frame> frames;
  feed(data, frames);
  return frames;
}

void FrameParser::feed(QByteArrayView data, std::vector<Frame>& frames) {
  if (data.isEmpty()) return;
  buffer_.append(data);

  // Scan with a read position instead of erasing from the front after every step, so a large
  // noisy chunk costs linear time; the unconsumed tail is kept once at the end.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer_.constData());
  const qsizetype size = buffer_.size();
  qsizetype pos = 0;
  while (true) {
    const void* start = std::memchr(bytes + pos, kFrameStart, static_cast<size_t>(size - pos));
    if (start == nullptr) {
      pos = size;
      break;
    }
    pos = static_cast<const std::uint8_t*>(start) - bytes;
    if (size - pos < kFrameSize) break;
    if (bytes[pos + 4] == kFrameEnd) {
      frames.push_back(Frame{bytes[pos + 1], bytes[pos + 2], bytes[pos + 3]});
      pos += kFrameSize;
    } else {
      ++pos;  // a start byte inside the broken candidate may begin the true frame
    }
  }
  buffer_.remove(0, pos);
}

}  // namespace velmarin
