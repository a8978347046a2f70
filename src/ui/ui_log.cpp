/*
 * Gives the logging category declared in ui_log.h its single definition.
 */
#include "ui/ui_log.h"

namespace velmarin {

Q_LOGGING_CATEGORY(lcUi, "velmarin.ui", QtCriticalMsg)

}  // namespace velmarin
