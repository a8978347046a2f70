/*
 * Defines the firmware log category, silent below critical unless enabled.
 */
#include "firmware/firmware_log.h"

namespace velmarin {

Q_LOGGING_CATEGORY(lcFirmware, "velmarin.firmware", QtCriticalMsg)

}  // namespace velmarin
