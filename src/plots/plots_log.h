#pragma once

#include <QLoggingCategory>

namespace velmarin {

// Diagnostics of plot rules and telemetry history ("velmarin.plots"): failures the program
// deliberately carries on after. Only critical messages are printed unless enabled, e.g.
// QT_LOGGING_RULES="velmarin.plots=true".
Q_DECLARE_LOGGING_CATEGORY(lcPlots)

}  // namespace velmarin
