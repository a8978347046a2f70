/*
 * Provides the single definition behind the logging category that motion_log.h declares.
 */
#include "motion/motion_log.h"

namespace velmarin {

Q_LOGGING_CATEGORY(lcMotion, "velmarin.motion", QtCriticalMsg)

}  // namespace velmarin
