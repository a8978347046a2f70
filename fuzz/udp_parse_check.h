#pragma once

#include <QByteArray>
#include <QString>

#include "motion/udp_datagram.h"

namespace velmarin::fuzz {

// Runs one datagram through the UDP parser and checks its promises beyond "no crash": a pair
// lies in 0..1023 on both sides, the same bytes give the same answer, only the first line counts
// (anything after the first line end changes nothing), at most 16 values are kept, each one a
// target or nothing, and "two_ints_csv" is exactly positions 0 and 1 of the split.
// Returns what broke, or nothing. Shared by the fuzz target and the test that replays the seeds.
inline QString check_udp_datagram(const QByteArray& bytes) {
  const auto pair = udp_parse_two_ints_csv(bytes);
  if (pair != udp_parse_two_ints_csv(bytes)) return QStringLiteral("not deterministic");
  if (pair) {
    if (pair->first < 0 || pair->first > 1023 || pair->second < 0 || pair->second > 1023) {
      return QStringLiteral("value outside 0..1023");
    }
  }
  const UdpFields fields = udp_split_fields(bytes);
  if (fields.count < 0 || fields.count > kUdpMaxFields) return QStringLiteral("too many fields");
  if (fields.error && fields.count != 0) return QStringLiteral("an ignored datagram kept fields");
  for (int i = 0; i < fields.count; ++i) {
    const auto v = fields.values[i];
    if (v && (*v < 0 || *v > 1023)) return QStringLiteral("field outside 0..1023");
  }
  if (udp_pick_pair(fields, UdpPositions{0, 1}) != pair) {
    return QStringLiteral("two_ints_csv differs from positions 0 and 1");
  }
  const qsizetype nl = bytes.indexOf('\n');
  QString head = nl < 0 ? QString() : QString::fromUtf8(bytes.left(nl));
  head.remove(QChar(QChar::ReplacementCharacter));
  if (nl >= 0 && !head.trimmed().isEmpty()) {
    const QByteArray changed = bytes.left(nl + 1) + "999,abc\n";
    if (udp_parse_two_ints_csv(changed) != pair) return QStringLiteral("a later line counted");
  }
  return {};
}

}  // namespace velmarin::fuzz
