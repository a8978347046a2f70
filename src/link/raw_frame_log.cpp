#include "link/raw_frame_log.h"

#include <QDateTime>
#include <charconv>
#include <cstring>

#include "common/append_file.h"
#include "common/best_effort.h"
#include "common/board_number.h"
#include "common/log_dir.h"
#include "link/link_log.h"

namespace velmarin {
namespace {

// Room for the longest row: 20-digit time, kind, two-byte id, three numbers, line end.
constexpr std::size_t kRowCapacity = 96;

class RowBuilder {
 public:
  void number(long long value) { end_ = std::to_chars(end_, buf_ + kRowCapacity, value).ptr; }
  void text(const char* s) {
    const std::size_t n = std::min(std::strlen(s), static_cast<std::size_t>(room()));
    std::memcpy(end_, s, n);
    end_ += n;
  }
  void byte(char c) {
    if (room() > 0) *end_++ = c;
  }
  // The id byte read as a code point 0..255, written in UTF-8.
  void id(std::uint8_t id) {
    if (id < 0x80) {
      byte(static_cast<char>(id));
    } else {
      byte(static_cast<char>(0xC0 | (id >> 6)));
      byte(static_cast<char>(0x80 | (id & 0x3F)));
    }
  }
  QByteArrayView view() const { return QByteArrayView(buf_, end_ - buf_); }

 private:
  std::ptrdiff_t room() const { return buf_ + kRowCapacity - end_; }

  char buf_[kRowCapacity];
  char* end_ = buf_;
};

}  // namespace

QString RawFrameLog::file_name_for(const QString& board_name) {
  return QStringLiteral("targets_raw_log_Board_%1.csv").arg(board_number(board_name));
}

RawFrameLog::RawFrameLog(const QString& board_name) : path_(log_path(file_name_for(board_name))) {
  const QByteArray header = "# TARGET log: board=Board_" + board_number(board_name).toUtf8() +
                            kLineEnd + "ts_ms,kind,id,v1,v2,word" + kLineEnd;
  file_ = shared_log_file(path_, header);
}

void RawFrameLog::write(const char* kind, QByteArrayView payload) const noexcept {
  if (payload.size() < 5) return;
  // A log row is never worth disturbing the link; a failure repeating with every frame is
  // reported once.
  static FirstFailureOnly once;
  best_effort(lcLink(), "writing a raw frame log row", once, [&] {
    const auto v1 = static_cast<std::uint8_t>(payload[2]);
    const auto v2 = static_cast<std::uint8_t>(payload[3]);
    RowBuilder row;
    row.number(QDateTime::currentMSecsSinceEpoch());
    row.byte(',');
    row.text(kind);
    row.byte(',');
    row.id(static_cast<std::uint8_t>(payload[1]));
    row.byte(',');
    row.number(v1);
    row.byte(',');
    row.number(v2);
    row.byte(',');
    row.number(v1 * 256 + v2);
    row.text(kLineEnd);
    file_->append(row.view());
  });
}

}  // namespace velmarin
