/*
 * Keeps a partly received frame in held_ and have_ between calls to feed(), so one split across
 * two reads still comes out whole.
 */
#include "wire_decoder.h"

namespace velmarin::boardsim {

void WireDecoder::feed(QByteArrayView bytes, std::vector<Frame>* out) {
  if (lenient_) {
    for (const Frame& frame : lenient_parser_.feed(bytes)) out->push_back(frame);
    return;
  }
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (have_ < 0) {
      if (byte == kFrameStart) have_ = 0;
      continue;
    }
    held_[have_++] = byte;
    if (have_ < 4) continue;
    if (held_[3] == kFrameEnd) out->push_back(Frame{held_[0], held_[1], held_[2]});
    have_ = -1;
  }
}

void WireDecoder::reset() {
  // Both decoders are cleared, whichever mode is in use.
  lenient_parser_ = FrameParser();
  have_ = -1;
}

}  // namespace velmarin::boardsim
