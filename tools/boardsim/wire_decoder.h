#pragma once

#include <QByteArrayView>
#include <cstdint>
#include <vector>

#include "link/frame.h"

namespace velmarin::boardsim {

// Turns the bytes a board reads into frames, the way the board's firmware does, or (lenient)
// the way the tool's own decoder does.
//
// The board's way: after a start byte it takes the next four bytes whatever they are, and keeps
// the frame only when the fourth is the end byte; otherwise all five are gone and it waits for
// the next start byte. A stray `[` or a frame cut short therefore also costs the frame after
// it. The lenient way slides along to the next start byte instead and loses nothing whole.
class WireDecoder {
 public:
  explicit WireDecoder(bool lenient) : lenient_(lenient) {}

  // Appends the frames completed by `bytes` to `out`, in order.
  void feed(QByteArrayView bytes, std::vector<Frame>* out);
  // Forgets a frame begun but not finished (a board starting afresh).
  void reset();

 private:
  bool lenient_;
  FrameParser lenient_parser_;
  std::uint8_t held_[4] = {};
  int have_ = -1;  // bytes taken after the start byte; -1 while waiting for one
};

}  // namespace velmarin::boardsim
