/*
 * Defines the link's logging category, which prints only critical messages by default.
 */
#include "link/link_log.h"

namespace velmarin {

Q_LOGGING_CATEGORY(lcLink, "velmarin.link", QtCriticalMsg)

}  // namespace velmarin
