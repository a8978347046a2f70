#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace velmarin {

// Why the UDP input is off, or why a datagram gave a board nothing: a string-table key and the
// values of its placeholders, so that the Mode card shows it in the current language.
struct UdpReason {
  QString key;
  QList<std::pair<QString, QString>> values;
  bool operator==(const UdpReason&) const = default;
};

// Where a board's two targets stand among the comma-separated values of a datagram (0-based).
struct UdpPositions {
  int m1 = 0;
  int m2 = 1;
  bool operator==(const UdpPositions&) const = default;
};

using UdpPair = std::pair<int, int>;

// The largest datagram the input takes; a longer one is ignored as a whole, never cut short.
inline constexpr qsizetype kUdpMaxDatagram = 4096;
// Values of a datagram that count; the ones after them are ignored.
inline constexpr int kUdpMaxFields = 16;

// The first line of one datagram split at its commas: each of the first 16 values already read as
// a target (a decimal number truncated toward zero, clamped to 0..1023), or nothing when it is
// not a finite number. `error` is set when the datagram is ignored whatever its fields.
struct UdpFields {
  std::optional<UdpReason> error;
  int count = 0;
  std::array<std::optional<int>, kUdpMaxFields> values{};
};

// Decodes a datagram (bytes that are not UTF-8 dropped), trims it, keeps its first line (lines end
// at a line feed, a carriage return or both) and splits that at every comma. Empty: ignored.
UdpFields udp_split_fields(const QByteArray& payload);
// A datagram longer than kUdpMaxDatagram (`size` bytes): ignored.
UdpFields udp_oversized(qint64 size);

// The targets of motor 1 and motor 2 at `positions`; nothing when a position is missing or its
// value is no number, with the reason in `why`.
std::optional<UdpPair> udp_pick_pair(const UdpFields& fields, UdpPositions positions,
                                     UdpReason* why = nullptr);

// What one board takes from a batch of datagrams read together (oldest first): the newest valid
// pair for its positions, with how many of the batch gave a valid pair and why the newest one
// that gave nothing was ignored.
struct UdpBatchPick {
  std::optional<UdpPair> pair;
  int valid = 0;
  std::optional<UdpReason> last_ignored;
};
UdpBatchPick udp_newest_pair(const std::vector<UdpFields>& batch, UdpPositions positions);

// A "two_ints_csv" datagram: the values at positions 0 and 1. Nothing for anything else.
std::optional<UdpPair> udp_parse_two_ints_csv(const QByteArray& payload);

}  // namespace velmarin
