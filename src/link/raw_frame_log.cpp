#include "link/raw_frame_log.h"

#include <QChar>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <memory>

#include "common/append_file.h"
#include "common/board_number.h"
#include "common/log_dir.h"

namespace velmarin {
namespace {

// One lock per log file, shared by every writer of that file in this process.
QMutex* file_lock(const QString& path) {
  static QMutex registry_mutex;
  static QHash<QString, std::shared_ptr<QMutex>> registry;
  QMutexLocker lock(&registry_mutex);
  auto& slot = registry[path];
  if (!slot) slot = std::make_shared<QMutex>();
  return slot.get();  // entries are never removed, so the pointer stays valid
}

QByteArray id_text(std::uint8_t id) {
  return QString(QChar(char16_t(id))).toUtf8();
}

}  // namespace

QString RawFrameLog::file_name_for(const QString& board_name) {
  return QStringLiteral("targets_raw_log_Board_%1.csv").arg(board_number(board_name));
}

RawFrameLog::RawFrameLog(const QString& board_name)
    : number_(board_number(board_name)), path_(log_path(file_name_for(board_name))) {}

void RawFrameLog::write(const char* kind, QByteArrayView payload) const noexcept {
  if (payload.size() < 5) return;
  try {
    const auto v1 = static_cast<std::uint8_t>(payload[2]);
    const auto v2 = static_cast<std::uint8_t>(payload[3]);
    QByteArray row = QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    row += ',';
    row += kind;
    row += ',';
    row += id_text(static_cast<std::uint8_t>(payload[1]));
    row += ',' + QByteArray::number(v1) + ',' + QByteArray::number(v2) + ',' +
           QByteArray::number(v1 * 256 + v2) + kLineEnd;

    const QByteArray header = "# TARGET log: board=Board_" + number_.toUtf8() + kLineEnd +
                              "ts_ms,kind,id,v1,v2,word" + kLineEnd;
    QMutexLocker lock(file_lock(path_));
    append_to_file(path_, row, header);
  } catch (...) {
    // a log row is never worth disturbing the link
  }
}

}  // namespace velmarin
