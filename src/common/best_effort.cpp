#include "common/best_effort.h"

#include <exception>

namespace velmarin::detail {

// Writes "<attempt> failed, carried on: <what()>" about the exception being handled.
void log_carried_on(const QLoggingCategory& category, const char* attempt,
                    FirstFailureOnly* once) noexcept {
  try {
    if (!category.isWarningEnabled()) return;
    const std::exception_ptr error = std::current_exception();
    if (!error) return;
    if (once && !once->claim()) return;
    QString reason;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      reason = QString::fromLocal8Bit(e.what());
    } catch (...) {
      reason = QStringLiteral("an exception that carries no text");
    }
    QString text = QString::fromUtf8(attempt) + QStringLiteral(" failed, carried on: ") + reason;
    if (once) text += QStringLiteral(" (later failures here are not logged)");
    qCWarning(category).noquote() << text;
  } catch (...) {
    // Writing the warning failed too (out of memory): there is nowhere left to report it.
  }
}

}  // namespace velmarin::detail
