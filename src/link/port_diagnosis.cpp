#include "link/port_diagnosis.h"

#include <QStringList>
#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#else
#include <QSerialPortInfo>
#endif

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

#ifndef _WIN32

QList<PresentPort> present_serial_ports() {
  QList<PresentPort> ports;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    ports.push_back({info.systemLocation(), info.description(), info.serialNumber()});
  }
  return ports;
}

#else

namespace {

int com_number(const QString& name) {
  return name.mid(3).toInt();  // "COM12" -> 12; anything else sorts first
}

}  // namespace

// The ports Windows lists under HARDWARE\DEVICEMAP\SERIALCOMM: the COM name, and the driver's
// device name as the description (\Device\USBSER000 is a USB board, \Device\Serial0 a
// built-in port). Sorted by number, as a user counts them.
QList<PresentPort> present_serial_ports() {
  QList<PresentPort> ports;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return ports;
  }
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    wchar_t data[256];
    DWORD name_len = 256;
    DWORD data_bytes = sizeof data;
    DWORD type = 0;
    const LONG r = RegEnumValueW(key, i, name, &name_len, nullptr, &type,
                                 reinterpret_cast<BYTE*>(data), &data_bytes);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS || type != REG_SZ) continue;
    QString port = QString::fromWCharArray(data, static_cast<qsizetype>(data_bytes / 2));
    if (const qsizetype nul = port.indexOf(QChar(u'\0')); nul >= 0) port.truncate(nul);
    QString device = QString::fromWCharArray(name, static_cast<qsizetype>(name_len));
    if (device.startsWith(QLatin1String("\\Device\\"))) device = device.mid(8);
    ports.push_back({port.trimmed(), device, {}});
  }
  RegCloseKey(key);
  std::sort(ports.begin(), ports.end(), [](const PresentPort& a, const PresentPort& b) {
    return com_number(a.location) < com_number(b.location);
  });
  return ports;
}

#endif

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
