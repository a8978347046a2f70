#pragma once

#include <QLoggingCategory>

namespace velmarin {

// Diagnostics of small shared pieces ("velmarin.common"): failures the program deliberately carries
// on after. Only critical messages are printed unless enabled, e.g.
// QT_LOGGING_RULES="velmarin.common=true".
Q_DECLARE_LOGGING_CATEGORY(lcCommon)

}  // namespace velmarin
