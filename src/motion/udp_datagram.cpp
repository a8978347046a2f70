/*
 * Turns UDP datagrams into pairs of motor targets. Splitting knows nothing of boards, so one split
 * result can serve boards with different positions; udp_pick_pair() applies the positions, and
 * udp_newest_pair() does so across a batch. A failure travels as a UdpReason: one for the whole
 * datagram sits in UdpFields, one for a position arises in the pick.
 */
#include "motion/udp_datagram.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "motion/number_text.h"

namespace velmarin {
namespace {

UdpReason reason(const char* key, QList<std::pair<QString, QString>> values = {}) {
  return UdpReason{QString::fromLatin1(key), std::move(values)};
}

std::optional<int> target_of(const QString& field) {
  // A field holds no comma, so the decimal-comma rule of parse_real never applies here.
  const std::optional<double> v = parse_real(field);
  if (!v) return std::nullopt;
  // Clamped before the cast, so a huge number cannot overflow the int: 512.9 gives 512, 2000 gives
  // 1023, -7 gives 0.
  return static_cast<int>(std::clamp(std::trunc(*v), 0.0, 1023.0));
}

}  // namespace

UdpFields udp_split_fields(const QByteArray& payload) {
  UdpFields out;
  QString text = QString::fromUtf8(payload);
  text.remove(QChar(QChar::ReplacementCharacter));  // bytes that were not UTF-8
  // Trimmed before the line is cut, or a leading line break would leave an empty first line.
  text = text.trimmed();
  if (text.isEmpty()) {
    out.error = reason("udp_ignored_empty");
    return out;
  }
  const auto line_end =
      std::find_if(text.cbegin(), text.cend(), [](QChar c) { return c == u'\r' || c == u'\n'; });
  // A view into text, which must stay unchanged until the loop ends.
  const QStringView line = QStringView(text).first(line_end - text.cbegin());
  qsizetype from = 0;
  while (out.count < kUdpMaxFields) {
    const qsizetype comma = line.indexOf(u',', from);
    const QStringView field = line.sliced(from, (comma < 0 ? line.size() : comma) - from);
    // A field that is no number still takes its place: "x,300" keeps 300 at position 1.
    out.values[out.count++] = target_of(field.trimmed().toString());
    if (comma < 0) break;
    from = comma + 1;
  }
  return out;
}

UdpFields udp_oversized(qint64 size) {
  UdpFields out;
  out.error = reason("udp_ignored_too_large", {{"n", QString::number(size)}});
  return out;
}

std::optional<UdpPair> udp_pick_pair(const UdpFields& fields, UdpPositions positions,
                                     UdpReason* why) {
  if (fields.error) {
    if (why) *why = *fields.error;
    return std::nullopt;
  }
  int out[2] = {0, 0};
  const int at[2] = {positions.m1, positions.m2};
  for (int i = 0; i < 2; ++i) {
    const QString pos = QString::number(at[i]);
    // Tested against count, so a position past the end is reported as missing, not as "no number".
    if (at[i] < 0 || at[i] >= fields.count) {
      if (why) *why = reason("udp_ignored_missing_field", {{"field", pos}});
      return std::nullopt;
    }
    if (!fields.values[at[i]]) {
      if (why) *why = reason("udp_ignored_not_number", {{"field", pos}});
      return std::nullopt;
    }
    out[i] = *fields.values[at[i]];
  }
  return UdpPair{out[0], out[1]};
}

// Newest first: under a flood only the newest valid pair of what waited matters; an older one
// would send the motors towards a target the sender has already left behind.
UdpBatchPick udp_newest_pair(const std::vector<UdpFields>& batch, UdpPositions positions) {
  UdpBatchPick out;
  // Goes on after the first hit because valid counts the whole batch. For good, bad, good it
  // yields the last pair, valid 2 and the middle one's reason.
  for (auto it = batch.rbegin(); it != batch.rend(); ++it) {
    UdpReason why;
    if (const std::optional<UdpPair> pair = udp_pick_pair(*it, positions, &why)) {
      ++out.valid;
      if (!out.pair) out.pair = pair;
    } else if (!out.last_ignored) {
      out.last_ignored = std::move(why);
    }
  }
  return out;
}

std::optional<UdpPair> udp_parse_two_ints_csv(const QByteArray& payload) {
  return udp_pick_pair(udp_split_fields(payload), UdpPositions{0, 1});
}

}  // namespace velmarin
