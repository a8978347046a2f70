#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <mutex>
#include <optional>

#include "motion/udp_datagram.h"

namespace velmarin {

// The UDP input's settings from udp_config.json, merged over the defaults. A missing file gives
// the defaults. A file that exists but cannot be read or parsed, or any setting the input cannot
// honour, keeps the input off: `problem()` says why, and the Mode card shows it. A broken file
// must never fall back to defaults that would open the input the user meant to keep shut.
struct UdpConfig {
  QJsonObject values;                     // merged; unknown keys are carried along
  QString path;                           // the file read; empty for the defaults
  std::optional<UdpReason> file_problem;  // the file could not be read or parsed

  // The first reason why no board may take targets: the file, then `enabled` that is no boolean,
  // `bind_ip`, `port`, `format` and, for "ints_csv", `fields`. Nothing when all are usable.
  std::optional<UdpReason> problem() const;
  // Why `board` takes nothing: problem(), `enabled` false, or a board not listed under `fields`.
  std::optional<UdpReason> off_reason(int board) const;

  bool enabled() const;     // true when absent or true; false otherwise (see problem())
  QString bind_ip() const;  // 127.0.0.1 unless the file names an address
  // The port, or nullopt with the reason when the value is no whole number in 1..65535.
  std::optional<quint16> port(UdpReason* why = nullptr) const;
  QString format() const;  // "two_ints_csv" when empty or absent
  // The time-out as the text the snapshot copy converts ("" when empty or null).
  QString timeout_text() const;
  // Where `board`'s targets stand: positions 0 and 1 for "two_ints_csv", its entry under `fields`
  // for "ints_csv"; nothing when it is not listed there (or the settings are not usable).
  std::optional<UdpPositions> positions(int board) const;
};

inline constexpr quint16 kUdpDefaultPort = 4123;
// A configuration file larger than this is refused rather than read.
inline constexpr qint64 kUdpConfigMaxBytes = 1 << 20;

// Where udp_config.json is looked for, in order: the user's configuration folder, the parent
// folder of the program's data folder, the working directory.
QStringList udp_config_candidates();
// Loads the first candidate that exists (defaults when none does). Reads the file every call.
UdpConfig udp_load_config();
// Loads one file (defaults when it is missing).
UdpConfig udp_load_config_from(const QString& path);
// Merges the text of a file over the defaults (`file_exists` false: the defaults).
UdpConfig udp_config_from_json(const QByteArray& text, bool file_exists = true,
                               const QString& path = {});

// The configuration as the first existing candidate holds it, read again only when the file's
// path, modification time or size changed since the previous call: the snapshot copy asks for it
// on every user-interface tick of every board in UDP mode. Thread-safe.
class UdpConfigSource {
 public:
  UdpConfig load();
  // How many times a file was actually read (for tests).
  std::uint64_t file_reads() const;

 private:
  struct Stamp {
    QString path;  // empty: no file
    qint64 size = -1;
    qint64 mtime_ms = 0;
    bool operator==(const Stamp&) const = default;
  };
  mutable std::mutex mutex_;
  std::optional<Stamp> stamp_;
  UdpConfig cached_;
  std::uint64_t reads_ = 0;
};

}  // namespace velmarin
