/*
 * Defines the shared logging category, whose default threshold drops messages below critical.
 */
#include "common/common_log.h"

namespace velmarin {

Q_LOGGING_CATEGORY(lcCommon, "velmarin.common", QtCriticalMsg)

}  // namespace velmarin
