#pragma once

#include <QString>
#include <QStringList>

namespace velmarin {

// Where the serial device behind a "COMn" name lives. On Windows the name is the device. Elsewhere
// COMn is looked up as a symlink (or device) named COMn in, in this order: the folder named by
// VELMARIN_PORT_DIR, the user's ~/.config/velmarin/ports, and /dev. The first that exists wins.
struct PortLocation {
  QString device;     // path to open; empty when nothing was found
  QStringList tried;  // every candidate looked at, in order
  QString error;      // why nothing was found (names what was tried); empty on success
};

PortLocation resolve_port(const QString& port_name);

}  // namespace velmarin
