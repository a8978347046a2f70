#pragma once

#include <QLoggingCategory>

namespace velmarin {

// Diagnostics of the widgets ("velmarin.ui"): failures the program deliberately carries on after.
// Only critical messages are printed unless enabled, e.g. QT_LOGGING_RULES="velmarin.ui=true".
Q_DECLARE_LOGGING_CATEGORY(lcUi)

}  // namespace velmarin
