#pragma once

#include <QString>

namespace velmarin {

// What happened to a link's port, as the worker reports it: the kind for code to act on, the
// line the user is shown, and for a failure the system's own words.
struct LinkEvent {
  enum class Kind {
    kOpened,      // the port opened (at connect, or again after an outage)
    kOpenFailed,  // an attempt to open it failed; the worker tries again after its back-off
    kIoError,     // the open port failed; it is closed and will be reopened
    kClosed,      // the port was closed (after an I/O error, or at stop)
  };
  Kind kind = Kind::kClosed;
  QString text;    // "Board 1: CONNECTED COM7 @ 500000", "Board 1: CONNECT ERROR: …", …
  QString detail;  // kOpenFailed, kIoError: the system's reason; empty otherwise
};

}  // namespace velmarin
