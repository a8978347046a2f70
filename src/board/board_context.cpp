#include "board/board_context.h"

#include "i18n/strings.h"

namespace velmarin {

QString BoardContext::translate(const QString& key, std::optional<QString> default_text) const {
  return velmarin::tr(language(), key, std::move(default_text));
}

void BoardContext::report_not_sent(const QString& command) {
  write_apply_safe_log(QStringLiteral("NOT_SENT %1 (port not open)").arg(command));
  prompter().warning(translate(QStringLiteral("cmd_not_sent_title")),
                     fill(translate(QStringLiteral("cmd_not_sent_msg")), {{"command", command}}));
}

}  // namespace velmarin
