/*
 * Defines the lcBoard category object that the header only declares.
 */
#include "board/board_log.h"

namespace velmarin {

Q_LOGGING_CATEGORY(lcBoard, "velmarin.board", QtCriticalMsg)

}  // namespace velmarin
