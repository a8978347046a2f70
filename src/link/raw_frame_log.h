#pragma once

#include <QByteArrayView>
#include <QString>
#include <memory>

namespace velmarin {

class SharedLogFile;

// The per-board CSV log of every frame queued, replaced, refused, polled or received:
// targets_raw_log_Board_<n>.csv in the log directory. The file stays open (see AppendFile): each
// row is written with one write() under the file's lock, so it is in the file when `write`
// returns, rows from several threads never interleave and the two header lines go into an empty
// file once. Any failure is swallowed: logging never disturbs the link.
class RawFrameLog {
 public:
  explicit RawFrameLog(const QString& board_name);

  // kind is "TXQ", "TX_DROP" (refused, replaced while queued, or dropped when the port closed),
  // "POLL" or "RX". Payloads shorter than five bytes are not logged.
  void write(const char* kind, QByteArrayView payload) const noexcept;

  const QString& path() const { return path_; }

  static QString file_name_for(const QString& board_name);

 private:
  QString path_;
  std::shared_ptr<SharedLogFile> file_;
};

}  // namespace velmarin
