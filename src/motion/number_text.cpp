/*
 * Turns typed text into numbers: a pattern first fixes the accepted form, then Qt converts, and
 * failure at either stage gives nullopt.
 */
#include "motion/number_text.h"

#include <QRegularExpression>
#include <cmath>

namespace velmarin {

std::optional<long long> parse_whole(const QString& text) {
  static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
  const QString t = text.trimmed();
  if (!whole.match(t).hasMatch()) return std::nullopt;
  bool ok = false;
  const long long v = t.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return v;
}

std::optional<double> parse_real(const QString& text) {
  static const QRegularExpression real(
      QStringLiteral("^[+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][+-]?[0-9]+)?$"));
  QString t = text.trimmed();
  // "0,5" reads as 0.5, but "1,234.5" ends up with two points and is refused.
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  if (!real.match(t).hasMatch()) return std::nullopt;
  bool ok = false;
  const double v = t.toDouble(&ok);
  // The pattern admits "1e999", which no finite double can hold.
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace velmarin
