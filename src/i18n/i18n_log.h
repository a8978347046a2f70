#pragma once

#include <QLoggingCategory>

namespace velmarin {

// Diagnostics of texts and languages ("velmarin.i18n"): failures the program deliberately carries
// on after. Only critical messages are printed unless enabled, e.g.
// QT_LOGGING_RULES="velmarin.i18n=true".
Q_DECLARE_LOGGING_CATEGORY(lcI18n)

}  // namespace velmarin
