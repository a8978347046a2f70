#include "link/serial_port.h"

#ifdef _WIN32

#include <windows.h>

#include <QByteArray>
#include <algorithm>

namespace velmarin {

namespace {

QString win_error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  QString text =
      n > 0 ? QString::fromWCharArray(buffer, static_cast<qsizetype>(n)).trimmed() : QString();
  if (buffer != nullptr) LocalFree(buffer);
  if (text.isEmpty()) text = QStringLiteral("system error %1").arg(code);
  return text;
}

// COM1..COM9 also exist as plain names, COM10 and above only in the device namespace: the \\.\
// form opens every one of them.
std::wstring device_path(const QString& device) {
  const QString prefix = QStringLiteral("\\\\.\\");
  return (device.startsWith(prefix) ? device : prefix + device).toStdWString();
}

class ManualEvent {
 public:
  ManualEvent() : handle_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~ManualEvent() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  ManualEvent(const ManualEvent&) = delete;
  ManualEvent& operator=(const ManualEvent&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

struct SerialPort::Impl {
  HANDLE handle = INVALID_HANDLE_VALUE;
  QString error;
  ManualEvent read_done;
  ManualEvent write_done;
  OVERLAPPED read_ov{};
  OVERLAPPED write_ov{};
  bool read_armed = false;
  char read_byte = 0;
  // The bytes of the write in flight: the system reads them until the write completes or is
  // cancelled, so they live here, not in the caller's buffer.
  QByteArray write_buffer;
  bool write_pending = false;

  // Records why a call failed; false or -1, for the callers that answer with those.
  bool failed(DWORD code) {
    error = win_error_text(code);
    return false;
  }
  qint64 io_failed(DWORD code) {
    failed(code);
    return -1;
  }
  // The bytes an operation in flight moved once it has completed (`in_flight` turns false), 0
  // while it has not, -1 when it failed.
  qint64 reap(OVERLAPPED& ov, bool& in_flight) {
    DWORD n = 0;
    if (GetOverlappedResult(handle, &ov, &n, FALSE)) {
      in_flight = false;
      return n;
    }
    const DWORD code = GetLastError();
    if (code == ERROR_IO_INCOMPLETE) return 0;
    in_flight = false;
    return io_failed(code);
  }
  bool configure(qint32 baud);
  qint64 read_more(char* data, qint64 capacity);
};

// 8N1 without flow control. DTR and RTS are raised, as a POSIX open does, so a board sees the
// same line states on both systems. All time-outs zero: a read waits for what it asked, and the
// link only ever asks for one byte or for what the driver already holds.
bool SerialPort::Impl::configure(qint32 baud) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(handle, &dcb)) return failed(GetLastError());
  dcb.BaudRate = static_cast<DWORD>(baud);
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  if (!SetCommState(handle, &dcb)) return failed(GetLastError());
  COMMTIMEOUTS timeouts{};
  if (!SetCommTimeouts(handle, &timeouts)) return failed(GetLastError());
  PurgeComm(handle, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
  return true;
}

// What the driver already holds, without waiting for more.
qint64 SerialPort::Impl::read_more(char* data, qint64 capacity) {
  COMSTAT status{};
  DWORD errors = 0;
  if (!ClearCommError(handle, &errors, &status)) return io_failed(GetLastError());
  const DWORD wanted = static_cast<DWORD>(std::min<qint64>(status.cbInQue, capacity));
  if (wanted == 0) return 0;
  OVERLAPPED ov{};
  ManualEvent done;
  ov.hEvent = done.get();
  DWORD got = 0;
  if (!ReadFile(handle, data, wanted, &got, &ov)) {
    if (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(handle, &ov, &got, TRUE)) {
      return io_failed(GetLastError());
    }
  }
  return got;
}

SerialPort::SerialPort(ErrorHandler) : d_(std::make_unique<Impl>()) {}

SerialPort::~SerialPort() {
  close();
}

bool SerialPort::open(const QString& device, qint32 baud) {
  close();
  d_->error.clear();
  d_->handle = CreateFileW(device_path(device).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (d_->handle == INVALID_HANDLE_VALUE) return d_->failed(GetLastError());
  if (!d_->configure(baud)) {
    CloseHandle(d_->handle);
    d_->handle = INVALID_HANDLE_VALUE;
    return false;
  }
  return true;
}

void SerialPort::close() {
  Impl& d = *d_;
  if (d.handle == INVALID_HANDLE_VALUE) return;
  DWORD n = 0;
  if (d.read_armed || d.write_pending) CancelIoEx(d.handle, nullptr);
  if (d.read_armed) GetOverlappedResult(d.handle, &d.read_ov, &n, TRUE);
  if (d.write_pending) GetOverlappedResult(d.handle, &d.write_ov, &n, TRUE);
  d.read_armed = false;
  d.write_pending = false;
  d.write_buffer.clear();
  CloseHandle(d.handle);
  d.handle = INVALID_HANDLE_VALUE;
}

bool SerialPort::is_open() const {
  return d_->handle != INVALID_HANDLE_VALUE;
}

QString SerialPort::error_text() const {
  return d_->error;
}

long long SerialPort::driver_queued() const {
  COMSTAT status{};
  DWORD errors = 0;
  if (!is_open() || !ClearCommError(d_->handle, &errors, &status)) return 0;
  return status.cbOutQue;
}

void* SerialPort::read_event() const {
  return d_->read_done.get();
}

bool SerialPort::arm_read() {
  Impl& d = *d_;
  if (d.read_armed) return true;
  ResetEvent(d.read_done.get());
  d.read_ov = OVERLAPPED{};
  d.read_ov.hEvent = d.read_done.get();
  DWORD n = 0;
  if (ReadFile(d.handle, &d.read_byte, 1, &n, &d.read_ov)) {
    SetEvent(d.read_done.get());  // done at once: the caller still learns of it from the event
  } else if (GetLastError() != ERROR_IO_PENDING) {
    return d.failed(GetLastError());
  }
  d.read_armed = true;
  return true;
}

qint64 SerialPort::take_read(char* data, qint64 capacity) {
  Impl& d = *d_;
  if (!d.read_armed || capacity <= 0) return 0;
  const qint64 n = d.reap(d.read_ov, d.read_armed);
  if (n < 0 || d.read_armed) return n;  // failed, or not complete yet
  if (n == 0) {
    // A read without time-out that ends with nothing: the device went away under it.
    d.error = QStringLiteral("the port was hung up");
    return -1;
  }
  data[0] = d.read_byte;
  const qint64 more = d.read_more(data + 1, capacity - 1);
  return more < 0 ? -1 : 1 + more;
}

void* SerialPort::write_event() const {
  return d_->write_done.get();
}

bool SerialPort::wait_write(int ms) {
  if (!d_->write_pending) return true;
  return WaitForSingleObject(d_->write_done.get(), static_cast<DWORD>(std::max(0, ms))) ==
         WAIT_OBJECT_0;
}

qint64 SerialPort::write_some(const char* data, qint64 size) {
  Impl& d = *d_;
  // Once complete, the caller's first bytes are the ones that were in flight.
  if (d.write_pending) return d.reap(d.write_ov, d.write_pending);
  if (size <= 0) return 0;
  d.write_buffer = QByteArray(data, static_cast<qsizetype>(size));
  ResetEvent(d.write_done.get());
  d.write_ov = OVERLAPPED{};
  d.write_ov.hEvent = d.write_done.get();
  DWORD n = 0;
  if (WriteFile(d.handle, d.write_buffer.constData(), static_cast<DWORD>(size), &n, &d.write_ov)) {
    return n;
  }
  if (GetLastError() != ERROR_IO_PENDING) return d.io_failed(GetLastError());
  d.write_pending = true;
  return 0;
}

}  // namespace velmarin

#endif
