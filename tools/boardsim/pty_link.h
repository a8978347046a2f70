#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "unique_fd.h"

namespace velmarin::boardsim {

// One plugged-in board: a pseudo-terminal pair and the COMn symlink that names its slave side.
// Dropping it is unplugging the board: both ends close (a tool holding the slave open gets a
// hang-up and I/O errors) and the link goes away.
//
// The master runs in packet mode, which is how the board learns that a tool opened its port: a
// tool discards both buffers right after opening (Velmarin always does), and packet mode turns
// that flush into a status byte in the master's read stream, ordered before anything the tool
// writes afterwards. See README.md ("How a board notices that its port was opened").
class PtyLink {
 public:
  struct ReadResult {
    enum class Kind { kData, kOpened, kNothing, kFailed };
    Kind kind = Kind::kNothing;
    std::size_t size = 0;  // data bytes placed in the buffer
  };

  // Opens a new pseudo-terminal and points `link_path` at its slave. A stale symlink there is
  // replaced; any other kind of file is left alone and reported.
  static std::unique_ptr<PtyLink> open(const std::string& link_path, std::string* error);
  ~PtyLink();
  PtyLink(const PtyLink&) = delete;
  PtyLink& operator=(const PtyLink&) = delete;

  static constexpr std::size_t kMaxRead = 4096;

  int master_fd() const { return master_.get(); }  // nonblocking
  // One read of at most `max` data bytes (1 or more; kMaxRead at most): data (none for a status
  // change that means nothing here), a flush by the tool (the port was opened), nothing
  // waiting, or a failure (errno set).
  ReadResult read(std::uint8_t* buffer, std::size_t max);
  const std::string& device() const { return device_; }
  const std::string& link_path() const { return link_path_; }

 private:
  PtyLink() = default;
  bool open_pair(std::string* error);
  bool publish(std::string* error);

  UniqueFd master_;
  // Held for the whole life of the board, never read. While any slave descriptor is open the
  // master never reports a hang-up, so a tool closing its port (as it does on every reconnect)
  // does not make poll() report POLLHUP on the master over and over, nor turn master reads into
  // EIO; and the raw-mode settings made here stay in force for whoever opens the port next.
  // Bytes written while nobody has the port open wait in the slave's input queue; the tool
  // flushes the port when it opens it, and once the queue is full our writes are dropped.
  UniqueFd own_slave_;
  std::string device_;
  std::string link_path_;
  bool published_ = false;
};

}  // namespace velmarin::boardsim
