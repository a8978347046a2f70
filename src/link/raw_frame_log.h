#pragma once

#include <QByteArrayView>
#include <QString>

namespace velmarin {

// The per-board CSV log of every frame queued, refused, polled or received:
// targets_raw_log_Board_<n>.csv in the log directory. Each row is appended by opening, writing and
// closing the file, so it is on disk when `write` returns. Rows come from several threads; appends
// to one file are serialized by a lock per file path, so rows never interleave and the two header
// lines are written once. Any failure is swallowed: logging never disturbs the link.
class RawFrameLog {
 public:
  explicit RawFrameLog(const QString& board_name);

  // kind is "TXQ", "TX_DROP", "POLL" or "RX". Payloads shorter than five bytes are not logged.
  void write(const char* kind, QByteArrayView payload) const noexcept;

  const QString& path() const { return path_; }

  static QString file_name_for(const QString& board_name);

 private:
  QString number_;
  QString path_;
};

}  // namespace velmarin
