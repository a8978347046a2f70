#include "link/port_diagnosis.h"

#include <QSerialPortInfo>
#include <QStringList>

namespace velmarin {

PortProblem classify_port_error(const QString& error_text) {
  const QString t = error_text.toLower();
  // Qt reports a lock file held by a live process as a "permission error while locking": that is
  // a busy port, not a missing right, so it is looked at before "permission".
  if (t.contains(u"locking") || t.contains(u"busy") || t.contains(u"in use")) {
    return PortProblem::kBusy;
  }
#ifdef Q_OS_WIN
  // Windows answers "access is denied" when another program has the port open.
  if (t.contains(u"access is denied")) return PortProblem::kBusy;
#endif
  if (t.contains(u"permission denied") || t.contains(u"access denied") ||
      t.contains(u"operation not permitted")) {
    return PortProblem::kNoAccess;
  }
  if (t.contains(u"no such") || t.contains(u"not found") || t.contains(u"cannot find")) {
    return PortProblem::kMissing;
  }
  if (t.contains(u"inappropriate ioctl") || t.contains(u"not a tty") ||
      t.contains(u"unsupported operation")) {
    return PortProblem::kNotSerial;
  }
  return PortProblem::kUnknown;
}

QString port_hint_key(PortProblem problem) {
  switch (problem) {
    case PortProblem::kBusy:
      return QStringLiteral("conn_hint_busy");
    case PortProblem::kNoAccess:
      return QStringLiteral("conn_hint_access");
    case PortProblem::kMissing:
      return QStringLiteral("conn_hint_missing");
    case PortProblem::kNotSerial:
      return QStringLiteral("conn_hint_not_serial");
    case PortProblem::kUnknown:
      break;
  }
  return {};
}

QList<PresentPort> present_serial_ports() {
  QList<PresentPort> ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    ports.push_back({info.systemLocation(), info.description(), info.serialNumber()});
  }
  return ports;
}

namespace {

QString entry_text(const PresentPort& port) {
  QStringList details;
  if (!port.description.trimmed().isEmpty()) details << port.description.trimmed();
  if (!port.serial_number.trimmed().isEmpty()) {
    details << QStringLiteral("SN %1").arg(port.serial_number.trimmed());
  }
  if (details.isEmpty()) return port.location;
  return QStringLiteral("%1 (%2)").arg(port.location, details.join(u", "));
}

}  // namespace

QString port_list_text(const QList<PresentPort>& ports, int max_entries) {
  QStringList entries;
  const qsizetype shown =
      max_entries < 0 ? ports.size() : std::min<qsizetype>(ports.size(), max_entries);
  for (qsizetype i = 0; i < shown; ++i) entries << entry_text(ports[i]);
  if (shown < ports.size()) entries << QStringLiteral("… (+%1)").arg(ports.size() - shown);
  return entries.join(u", ");
}

}  // namespace velmarin
