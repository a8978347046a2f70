#pragma once

#include <QLoggingCategory>

namespace velmarin {

// Diagnostics of the main window and its dialogs ("velmarin.app"): failures the program
// deliberately carries on after. Only critical messages are printed unless enabled, e.g.
// QT_LOGGING_RULES="velmarin.app=true".
Q_DECLARE_LOGGING_CATEGORY(lcApp)

}  // namespace velmarin
