#pragma once

#include <QLoggingCategory>

namespace velmarin {

// Diagnostics of board control ("velmarin.board"): failures the program deliberately carries on
// after. Only critical messages are printed unless enabled, e.g.
// QT_LOGGING_RULES="velmarin.board=true".
Q_DECLARE_LOGGING_CATEGORY(lcBoard)

}  // namespace velmarin
