/*
 * Picks the configuration folder: a non-empty VELMARIN_CONFIG_HOME is returned as given, otherwise
 * Qt's generic location.
 */
#include "common/config_folder.h"

#include <QStandardPaths>

namespace velmarin {

QString user_config_folder() {
  const QString chosen = qEnvironmentVariable("VELMARIN_CONFIG_HOME");
  if (!chosen.isEmpty()) return chosen;
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

}  // namespace velmarin
