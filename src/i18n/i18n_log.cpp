/*
 * Defines the one logging category that the translation sources report through; the header only
 * declares it, so the linker finds a single definition.
 */
#include "i18n/i18n_log.h"

namespace velmarin {

Q_LOGGING_CATEGORY(lcI18n, "velmarin.i18n", QtCriticalMsg)

}  // namespace velmarin
