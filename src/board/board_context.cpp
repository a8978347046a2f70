/*
 * Holds the helpers of BoardContext that need only its virtual methods, so each implementation
 * shares them.
 */
#include "board/board_context.h"

#include <algorithm>

#include "common/board_number.h"
#include "i18n/strings.h"

namespace velmarin {

QString shown_board_name(const QString& board_name, const QString& lang) {
  // Only the ASCII digits 0 to 9 count as a number.
  const bool numbered = std::any_of(board_name.begin(), board_name.end(),
                                    [](QChar c) { return c >= u'0' && c <= u'9'; });
  if (!numbered) return board_name;
  return fill(tr(lang, QStringLiteral("board_name_n")), {{"n", board_number(board_name)}});
}

QString BoardContext::shown_name() const {
  return shown_board_name(board_name(), language());
}

QString BoardContext::translate(const QString& key, std::optional<QString> default_text) const {
  // The qualified name reaches the string-table function in the namespace.
  return velmarin::tr(language(), key, std::move(default_text));
}

void BoardContext::report_not_sent(const QString& command) {
  // Logged before the warning box opens, so the row does not wait for the user's answer.
  write_apply_safe_log(QStringLiteral("NOT_SENT %1 (port not open)").arg(command));
  prompter().warning(translate(QStringLiteral("cmd_not_sent_title")),
                     fill(translate(QStringLiteral("cmd_not_sent_msg")), {{"command", command}}));
}

}  // namespace velmarin
