#pragma once

#include <memory>
#include <string>

#include "unique_fd.h"

namespace velmarin::boardsim {

// One plugged-in board: a pseudo-terminal pair and the COMn symlink that names its slave side.
// Dropping it is unplugging the board: both ends close (a tool holding the slave open gets a
// hang-up and I/O errors) and the link goes away.
class PtyLink {
 public:
  // Opens a new pseudo-terminal and points `link_path` at its slave. A stale symlink there is
  // replaced; any other kind of file is left alone and reported.
  static std::unique_ptr<PtyLink> open(const std::string& link_path, std::string* error);
  ~PtyLink();
  PtyLink(const PtyLink&) = delete;
  PtyLink& operator=(const PtyLink&) = delete;

  int master_fd() const { return master_.get(); }  // nonblocking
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
