#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

#include "motion/udp_config.h"

namespace velmarin::fuzz {

// Runs the text of a udp_config.json through the configuration reader and checks that it fails
// closed: a file that is no JSON object never leaves the input on; wherever a board's input is
// on, it has a port in 1..65535, `enabled` true and two positions in 0..15; a problem keeps every
// board off. Returns what broke, or nothing. Shared by the fuzz target and the seed replay.
inline QString check_udp_config(const QByteArray& bytes) {
  const UdpConfig cfg = udp_config_from_json(bytes, true, QStringLiteral("udp_config.json"));
  const auto problem = cfg.problem();
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if ((error.error != QJsonParseError::NoError || !doc.isObject()) && !problem) {
    return QStringLiteral("a broken file left the input usable");
  }
  for (int board = 1; board <= 3; ++board) {
    if (cfg.off_reason(board)) continue;
    if (problem) return QStringLiteral("a board is on despite a problem");
    const auto port = cfg.port();
    if (!port || *port == 0) return QStringLiteral("on without a port");
    if (!cfg.enabled()) return QStringLiteral("on while not enabled");
    const auto at = cfg.positions(board);
    if (!at) return QStringLiteral("on without positions");
    if (at->m1 < 0 || at->m1 >= kUdpMaxFields || at->m2 < 0 || at->m2 >= kUdpMaxFields) {
      return QStringLiteral("a position outside 0..15");
    }
  }
  return {};
}

}  // namespace velmarin::fuzz
