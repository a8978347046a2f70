#pragma once

#include <QLoggingCategory>

namespace velmarin {

// Diagnostics of profiles, copying and closing ("velmarin.profiles"): failures the program
// deliberately carries on after. Only critical messages are printed unless enabled, e.g.
// QT_LOGGING_RULES="velmarin.profiles=true".
Q_DECLARE_LOGGING_CATEGORY(lcProfiles)

}  // namespace velmarin
