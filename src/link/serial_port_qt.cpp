/*
 * Opens and configures the device through QSerialPort on systems other than Windows; the
 * descriptor it hands out is valid only while the port is open.
 */
#include "link/serial_port.h"

#ifndef _WIN32

#include <sys/ioctl.h>

#include <QSerialPort>

namespace velmarin {

struct SerialPort::Impl {
  QSerialPort port;
};

SerialPort::SerialPort(ErrorHandler on_error) : d_(std::make_unique<Impl>()) {
  if (!on_error) return;
  QSerialPort& port = d_->port;
  QObject::connect(
      &port, &QSerialPort::errorOccurred, &port,
      [&port, on_error](QSerialPort::SerialPortError error) {
        // A failed open also raises errorOccurred, but the port is not open then: open() returns
        // false and error_text() tells the reason.
        if (!port.isOpen() || error == QSerialPort::NoError || error == QSerialPort::TimeoutError) {
          return;
        }
        on_error(port.errorString());
      });
}

SerialPort::~SerialPort() {
  // Disconnected first, so nothing that close() raises reaches a handler whose owner may be going
  // away.
  QObject::disconnect(&d_->port, nullptr, nullptr, nullptr);
  close();
}

bool SerialPort::open(const QString& device, qint32 baud) {
  QSerialPort& port = d_->port;
  port.setPortName(device);
  port.setBaudRate(baud);
  port.setDataBits(QSerialPort::Data8);
  port.setParity(QSerialPort::NoParity);
  port.setStopBits(QSerialPort::OneStop);
  port.setFlowControl(QSerialPort::NoFlowControl);
  if (!port.open(QIODevice::ReadWrite)) return false;
  port.clear(QSerialPort::AllDirections);
  return true;
}

void SerialPort::close() {
  if (d_->port.isOpen()) d_->port.close();
}

bool SerialPort::is_open() const {
  return d_->port.isOpen();
}

QString SerialPort::error_text() const {
  return d_->port.errorString();
}

long long SerialPort::driver_queued() const {
  int queued = 0;
  const int fd = descriptor();
  // A closed port, or a driver that refuses TIOCOUTQ, counts as empty.
  if (fd < 0 || ::ioctl(fd, TIOCOUTQ, &queued) != 0) return 0;
  return queued;
}

int SerialPort::descriptor() const {
  return d_->port.isOpen() ? static_cast<int>(d_->port.handle()) : -1;
}

QSerialPort& SerialPort::qt() {
  return d_->port;
}

}  // namespace velmarin

#endif
