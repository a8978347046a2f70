#pragma once

#include <QList>
#include <QString>

namespace velmarin {

// What most likely stopped a port from opening, read from the error text the serial layer or the
// port-name lookup gave. The texts are all a user sees today ("Permission error while locking the
// device"); the kind picks a hint that says what to do about it.
enum class PortProblem {
  kUnknown,
  kBusy,       // another program or another tab holds the port (lock file or EBUSY)
  kNoAccess,   // the user may not open the device (EACCES: not in the dialout group)
  kMissing,    // no such device, or the COMn name maps to nothing
  kNotSerial,  // the name maps to something that is not a serial device
};

PortProblem classify_port_error(const QString& error_text);

// The string key of the hint shown for a kind; empty for kUnknown.
QString port_hint_key(PortProblem problem);

// A serial port this machine offers, as a user would match it to a board.
struct PresentPort {
  QString location;  // e.g. /dev/ttyACM0
  QString description;
  QString serial_number;
};

QList<PresentPort> present_serial_ports();

// "/dev/ttyACM0 (Arduino Uno, SN 1234), /dev/ttyUSB0": at most `max_entries`, then "… (+N)".
// max_entries < 0 lists every port. Empty when there are none.
QString port_list_text(const QList<PresentPort>& ports, int max_entries = -1);

}  // namespace velmarin
