#pragma once

#include <QLoggingCategory>

namespace velmarin {

// Diagnostics of the firmware files ("velmarin.firmware"): failures the program deliberately
// carries on after. Only critical messages are printed unless enabled, e.g.
// QT_LOGGING_RULES="velmarin.firmware=true".
Q_DECLARE_LOGGING_CATEGORY(lcFirmware)

}  // namespace velmarin
