#pragma once

#include <QLoggingCategory>

namespace velmarin {

// Diagnostics of motion modes, the motion loop and UDP input ("velmarin.motion"): failures the
// program deliberately carries on after. Only critical messages are printed unless enabled, e.g.
// QT_LOGGING_RULES="velmarin.motion=true".
Q_DECLARE_LOGGING_CATEGORY(lcMotion)

}  // namespace velmarin
