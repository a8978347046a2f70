#pragma once

#include <QLoggingCategory>

namespace velmarin {

// Diagnostics of the serial link ("velmarin.link"): failures the program deliberately carries on
// after. Only critical messages are printed unless enabled, e.g.
// QT_LOGGING_RULES="velmarin.link=true".
Q_DECLARE_LOGGING_CATEGORY(lcLink)

}  // namespace velmarin
