/*
 * Defines the logging category object that the header only declares.
 */
#include "profiles/profiles_log.h"

namespace velmarin {

Q_LOGGING_CATEGORY(lcProfiles, "velmarin.profiles", QtCriticalMsg)

}  // namespace velmarin
