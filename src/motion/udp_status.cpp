/*
 * Counts datagrams by whole clock seconds and turns a board's input status into translated lines
 * for display. The rate comes from two counters that shift when a batch falls in a new second.
 */
#include "motion/udp_status.h"

#include <cmath>

#include "i18n/strings.h"

namespace velmarin {

// With 5 datagrams noted in second 10 and 4 in second 11, previous_ is 5 and current_ is 4. A gap
// of a second or more sets previous_ to 0, because the second just before was empty.
void UdpRate::note(int datagrams, double now) {
  const auto second = static_cast<long long>(std::floor(now));
  if (second == second_) {
    current_ += datagrams;
    return;
  }
  previous_ = second == second_ + 1 ? current_ : 0;
  current_ = datagrams;
  second_ = second;
}

int UdpRate::per_second(double now) const {
  const auto second = static_cast<long long>(std::floor(now));
  if (second == second_) return previous_;
  // Nothing has been noted yet in the second now running, so the counters have not shifted and
  // current_ still holds the last complete one.
  if (second == second_ + 1) return current_;
  return 0;
}

QString udp_reason_text(const UdpReason& reason, const QString& lang) {
  return fill_list(tr(lang, reason.key), reason.values);
}

QStringList udp_status_lines(const UdpStatus& s, const QString& lang) {
  // The order matters: a problem hides every other line, and the figures below mean something only
  // once the socket is bound.
  if (s.problem) return {udp_reason_text(*s.problem, lang)};
  if (!s.started) return {tr(lang, QStringLiteral("udp_status_not_started"))};
  if (!s.bound)
    return {fill(tr(lang, QStringLiteral("udp_status_opening")), {{"address", s.endpoint}})};
  QStringList lines;
  lines << fill(tr(lang, QStringLiteral("udp_status_listening")),
                {{"address", s.endpoint}, {"n", QString::number(s.datagrams_per_s)}});
  if (s.last_pair) {
    const double age = std::max(0.0, s.last_pair_age_s);
    lines << fill(
        tr(lang, QStringLiteral("udp_status_last_pair")),
        {{"pair", QStringLiteral("%1, %2").arg(s.last_pair->first).arg(s.last_pair->second)},
         {"age", QString::number(age, 'f', age < 10.0 ? 2 : 0)}});
  } else {
    lines << tr(lang, QStringLiteral("udp_status_no_pair"));
  }
  if (s.last_ignored) {
    lines << fill(tr(lang, QStringLiteral("udp_status_last_ignored")),
                  {{"reason", udp_reason_text(*s.last_ignored, lang)}});
  }
  return lines;
}

}  // namespace velmarin
