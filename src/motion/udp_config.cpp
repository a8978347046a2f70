#include "motion/udp_config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>

#include "common/data_folder.h"
#include "motion/number_text.h"

namespace velmarin {
namespace {

QJsonObject defaults() {
  QJsonObject map{{"m1", "v1"}, {"m2", "v2"}};
  // No bind_ip among the defaults: without one in the file the listener stays on loopback.
  return QJsonObject{{"enabled", true},   {"port", kUdpDefaultPort},  {"format", "two_ints_csv"},
                     {"timeout_ms", 250}, {"hold_mode", "hold_last"}, {"scale", "0_1023"},
                     {"map", map}};
}

bool is_empty_value(const QJsonValue& v) {
  return v.isNull() || v.isUndefined() || (v.isString() && v.toString().isEmpty());
}

}  // namespace

bool UdpConfig::enabled() const {
  const QJsonValue v = values.value(QStringLiteral("enabled"));
  if (v.isUndefined() || v.isNull()) return v.isUndefined();  // absent: the default, true
  if (v.isBool()) return v.toBool();
  if (v.isDouble()) return v.toDouble() != 0.0;
  if (v.isString()) return !v.toString().isEmpty();
  if (v.isArray()) return !v.toArray().isEmpty();
  if (v.isObject()) return !v.toObject().isEmpty();
  return true;
}

QString UdpConfig::bind_ip() const {
  const QJsonValue v = values.value(QStringLiteral("bind_ip"));
  if (is_empty_value(v) || !v.isString()) return QStringLiteral("127.0.0.1");
  return v.toString().trimmed();
}

std::optional<quint16> UdpConfig::port(QString* why) const {
  const QJsonValue v = values.value(QStringLiteral("port"));
  if (is_empty_value(v)) return kUdpDefaultPort;
  double n = 0;
  bool ok = false;
  if (v.isDouble()) {
    n = v.toDouble();
    ok = std::isfinite(n) && std::floor(n) == n;
  } else if (v.isString()) {
    // A whole number too large for a long long is no port either.
    const std::optional<long long> whole = parse_whole(v.toString());
    ok = whole.has_value();
    n = whole.value_or(0);
  }
  if (ok && n == 0) return kUdpDefaultPort;
  if (!ok || n < 1 || n > 65535) {
    if (why) {
      *why = QStringLiteral("UDP input off: port %1 is not a whole number in 1..65535")
                 .arg(QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact))
                          .mid(1)
                          .chopped(1));
    }
    return std::nullopt;
  }
  return static_cast<quint16>(n);
}

QString UdpConfig::format() const {
  const QJsonValue v = values.value(QStringLiteral("format"));
  if (is_empty_value(v)) return QStringLiteral("two_ints_csv");
  return v.isString() ? v.toString() : QString();
}

QString UdpConfig::timeout_text() const {
  const QJsonValue v = values.value(QStringLiteral("timeout_ms"));
  if (is_empty_value(v)) return QString();
  if (v.isDouble()) {
    const double d = v.toDouble();
    return std::floor(d) == d && std::fabs(d) < 1e15 ? QString::number(static_cast<qint64>(d))
                                                     : QString::number(d);
  }
  if (v.isString()) return v.toString();
  return QStringLiteral("?");  // not convertible: the copy keeps the previous time-out
}

UdpConfig udp_config_from_json(const QByteArray& text, bool file_exists) {
  UdpConfig cfg{defaults()};
  if (!file_exists) return cfg;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return cfg;
  const QJsonObject file = doc.object();
  for (auto it = file.begin(); it != file.end(); ++it) {
    if (it.key() == QLatin1String("map") && it.value().isObject()) {
      QJsonObject map = cfg.values.value(QStringLiteral("map")).toObject();
      const QJsonObject over = it.value().toObject();
      for (auto m = over.begin(); m != over.end(); ++m) map.insert(m.key(), m.value());
      cfg.values.insert(QStringLiteral("map"), map);
    } else {
      cfg.values.insert(it.key(), it.value());
    }
  }
  return cfg;
}

UdpConfig udp_load_config_from(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return udp_config_from_json({}, false);
  return udp_config_from_json(file.read(1 << 20));
}

QStringList udp_config_candidates() {
  const QString name = QStringLiteral("udp_config.json");
  QStringList out;
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (!config.isEmpty()) out << QDir(config).filePath(QStringLiteral("velmarin/") + name);
  const DataFolder data = program_data_folder();
  if (data.layout != DataLayout::kNotFound && !data.path.isEmpty()) {
    out << QDir::cleanPath(data.path + QStringLiteral("/../") + name);
  }
  out << QDir::current().filePath(name);
  return out;
}

UdpConfig udp_load_config() {
  try {
    for (const QString& path : udp_config_candidates()) {
      if (QFileInfo(path).isFile()) return udp_load_config_from(path);
    }
  } catch (...) {
  }
  return udp_config_from_json({}, false);
}

std::optional<std::pair<int, int>> udp_parse_two_ints_csv(const QByteArray& payload) {
  QString text = QString::fromUtf8(payload);
  text.remove(QChar(QChar::ReplacementCharacter));  // bytes that were not UTF-8
  text = text.trimmed();
  if (text.isEmpty()) return std::nullopt;
  const auto line_end =
      std::find_if(text.cbegin(), text.cend(), [](QChar c) { return c == u'\r' || c == u'\n'; });
  const QString line = text.first(line_end - text.cbegin()).trimmed();
  const QStringList fields = line.split(QLatin1Char(','));
  if (fields.size() < 2) return std::nullopt;
  int out[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    // The fields hold no comma, so the decimal-comma rule of parse_real never applies here.
    const std::optional<double> v = parse_real(fields[i]);
    if (!v) return std::nullopt;
    out[i] = static_cast<int>(std::clamp(std::trunc(*v), 0.0, 1023.0));
  }
  return std::pair{out[0], out[1]};
}

}  // namespace velmarin
