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
// file once. A failure never disturbs the link: a row is written whole or not at all, the rows
// lost are stated in the file ("# dropped N rows (reason)") when writing works again, and the
// main window hears of the trouble through the log's LogTrouble.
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
