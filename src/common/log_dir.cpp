/*
 * Keeps two independent process-wide directories under one mutex, both the relative "logs" at
 * first. Getters return copies, which stay valid after the lock is released. init_log_dir changes
 * only the general one.
 */
#include "common/log_dir.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>

namespace velmarin {
namespace {

QMutex g_mutex;
QString g_dir = QStringLiteral("logs");
QString g_readback_dir = QStringLiteral("logs");

}  // namespace

QString log_dir() {
  QMutexLocker lock(&g_mutex);
  return g_dir;
}

void set_log_dir(const QString& dir) {
  QMutexLocker lock(&g_mutex);
  g_dir = dir;
}

QString readback_log_dir() {
  QMutexLocker lock(&g_mutex);
  return g_readback_dir;
}

void set_readback_log_dir(const QString& dir) {
  QMutexLocker lock(&g_mutex);
  g_readback_dir = dir;
}

QString init_log_dir(const QString& base) {
  const QString root = base.isEmpty() ? QDir::currentPath() : base;
  QDir dir(root);
  // mkpath also succeeds when the folder already exists, so a restart keeps using it.
  const QString chosen = dir.mkpath(QStringLiteral("logs")) ? dir.filePath(QStringLiteral("logs"))
                                                            : dir.absolutePath();
  set_log_dir(chosen);
  return chosen;
}

QString log_path(const QString& file_name) {
  // The directory is read on each call, so paths built earlier do not follow a later set_log_dir.
  return QDir(log_dir()).filePath(file_name);
}

}  // namespace velmarin
