/*
 * Defines the logging category velmarin.app, with critical as its default threshold.
 */
#include "app/app_log.h"

namespace velmarin {

Q_LOGGING_CATEGORY(lcApp, "velmarin.app", QtCriticalMsg)

}  // namespace velmarin
