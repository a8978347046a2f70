#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "motion/udp_datagram.h"

namespace velmarin {

// Datagrams per second over the last whole second of the monotonic clock: one count for the
// second running and one for the second before it, so that a flood costs one addition per batch.
// Not thread-safe on its own: its owner keeps it under a lock.
class UdpRate {
 public:
  void note(int datagrams, double now);
  // The count of the last complete second; 0 when nothing came in it.
  int per_second(double now) const;

 private:
  long long second_ = -1;
  int current_ = 0;
  int previous_ = 0;
};

// What a board's UDP input is doing, for the Mode card.
struct UdpStatus {
  std::optional<UdpReason> problem;  // the input is off for this board, or could not listen
  bool started = false;              // the board has asked for the input (picked the mode)
  bool bound = false;                // the socket is listening
  QString endpoint;                  // "address:port"
  int datagrams_per_s = 0;           // every datagram that reached the port
  std::optional<UdpPair> last_pair;  // the newest pair this board took
  double last_pair_age_s = 0.0;
  std::optional<UdpReason> last_ignored;  // why the newest datagram that gave it nothing did not
};

// A reason in `lang`, its placeholders filled.
QString udp_reason_text(const UdpReason& reason, const QString& lang);
// The lines the Mode card shows in UDP mode.
QStringList udp_status_lines(const UdpStatus& status, const QString& lang);

}  // namespace velmarin
