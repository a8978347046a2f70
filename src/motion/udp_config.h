#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace velmarin {

// The UDP input's settings from udp_config.json, merged over the defaults. Loading never fails:
// a missing, unreadable or broken file gives the defaults.
struct UdpConfig {
  QJsonObject values;  // merged; unknown keys are carried along

  bool enabled() const;     // false for false, null, 0, "", [] and {}
  QString bind_ip() const;  // 127.0.0.1 unless the file names an address
  // The port, or nullopt with a reason when the value is no whole number in 1..65535.
  std::optional<quint16> port(QString* why = nullptr) const;
  QString format() const;
  // The time-out as the text the snapshot copy converts ("" when empty or null).
  QString timeout_text() const;
};

inline constexpr quint16 kUdpDefaultPort = 4123;

// Where udp_config.json is looked for, in order: the user's configuration folder, the parent
// folder of the program's data folder, the working directory.
QStringList udp_config_candidates();
// Loads the first candidate file that exists (defaults when none does).
UdpConfig udp_load_config();
// Loads one file (defaults when it is missing or broken).
UdpConfig udp_load_config_from(const QString& path);
// Merges the text of a file over the defaults (a null array means no file).
UdpConfig udp_config_from_json(const QByteArray& text, bool file_exists = true);

// A "two_ints_csv" datagram: two decimal numbers on its first line, comma-separated, each
// truncated toward zero and clamped to 0..1023. Nothing for anything else.
std::optional<std::pair<int, int>> udp_parse_two_ints_csv(const QByteArray& payload);

}  // namespace velmarin
