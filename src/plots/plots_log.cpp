/*
 * Defines the logging category that the header declares for plot diagnostics.
 */
#include "plots/plots_log.h"

namespace velmarin {

Q_LOGGING_CATEGORY(lcPlots, "velmarin.plots", QtCriticalMsg)

}  // namespace velmarin
