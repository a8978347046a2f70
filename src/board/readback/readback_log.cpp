/*
 * Keeps one text file per read-back, written line by line through a single QFile. open() picks an
 * unused name, line() and flush() append until a write fails, and remove_abort_marker() rewrites
 * the file in place and reopens it so that later lines land at the end. An open file_ is the only
 * sign that logging works: once it is closed, writes are silently skipped.
 */
#include "board/readback/readback_log.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "common/log_dir.h"

namespace velmarin {

const QString ReadbackLog::kAbortMarker =
    QStringLiteral("# RB aborted: application terminated before finish");

QString ReadbackLog::safe_board_name(const QString& board_name) {
  if (board_name.isEmpty()) return QStringLiteral("board");
  QString out = board_name;
  // Letters and digits are judged by Unicode, so accented letters stay; "Rig 1/a" becomes
  // "Rig_1_a".
  for (QChar& c : out) {
    if (!c.isLetterOrNumber() && c != u'-' && c != u'_') c = u'_';
  }
  return out;
}

bool ReadbackLog::open(const QString& board_name) {
  close();
  const QDir dir(readback_log_dir());
  if (!dir.mkpath(QStringLiteral("."))) return false;
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
  // Two read-backs in the same second each get a file of their own: sharing one would let the
  // second's finish take the first's abort marker away.
  const QString base = QStringLiteral("readback_%1_%2").arg(safe_board_name(board_name), stamp);
  path_ = dir.filePath(base + QStringLiteral(".log"));
  // The second log of the same second gets the suffix _2, the third _3.
  for (int n = 2; QFileInfo::exists(path_) && n < 10000; ++n) {
    path_ = dir.filePath(QStringLiteral("%1_%2.log").arg(base).arg(n));
  }
  file_.setFileName(path_);
  // NewOnly makes the open fail if the file has appeared since the check, so an existing log is
  // not overwritten.
  return file_.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

void ReadbackLog::line(const QString& text) {
  if (!file_.isOpen()) return;
  if (file_.write(text.toUtf8() + kLineEnd) < 0) close();
}

void ReadbackLog::flush() {
  if (file_.isOpen() && !file_.flush()) close();
}

void ReadbackLog::close() {
  if (file_.isOpen()) file_.close();
}

void ReadbackLog::remove_abort_marker() {
  if (!file_.isOpen()) return;
  // Closing writes out buffered lines first; otherwise the read below could miss them.
  file_.close();
  QFile in(path_);
  if (!in.open(QIODevice::ReadOnly)) return;
  const QByteArray all = in.readAll();
  in.close();
  QList<QByteArray> lines = all.split('\n');
  // Text ending in a newline splits into a last empty piece: "a\nb\n" gives a, b and "". Dropping
  // that piece keeps the loop from adding a blank line.
  const bool ends_with_newline = !lines.isEmpty() && lines.last().isEmpty();
  if (ends_with_newline) lines.removeLast();
  const QByteArray marker = kAbortMarker.toUtf8();
  QByteArray kept;
  bool removed = false;  // the file holds one read-back: its own marker is the only one to go
  for (const QByteArray& raw : lines) {
    // The carriage return is ignored only for the comparison; the raw line is kept, so line ends
    // survive the rewrite.
    const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
    if (!removed && line == marker) {
      removed = true;
      continue;
    }
    kept += raw + '\n';
  }
  if (!ends_with_newline && !kept.isEmpty()) kept.chop(1);
  QFile out(path_);
  if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(kept);
  out.close();
  // Append mode puts the closing lines after the kept text.
  file_.open(QIODevice::WriteOnly | QIODevice::Append);
}

QString readback_timestamp() {
  return QString::number(QDateTime::currentMSecsSinceEpoch() / 1000.0, 'f', 3);
}

}  // namespace velmarin
