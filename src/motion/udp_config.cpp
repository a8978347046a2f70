/*
 * Overlays a JSON settings file on built-in defaults and interprets the merged values on request.
 * Loading does not judge the settings; only a failure to read or parse the file is recorded, in
 * file_problem, with the defaults left in values. The getters convert the raw values at each call,
 * and problem() draws them together into one verdict that off_reason() and positions() ask for
 * first. Check problem() before relying on a getter: bind_ip(), for one, answers loopback for a
 * value that is no string. UdpConfigSource adds a mutex-guarded cache on top.
 */
#include "motion/udp_config.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

#include "common/config_folder.h"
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

// Absent, null and "" mean "not set". A blank string does not: " " as bind_ip goes on to the
// address check and is refused there.
bool is_empty_value(const QJsonValue& v) {
  return v.isNull() || v.isUndefined() || (v.isString() && v.toString().isEmpty());
}

UdpReason reason(const char* key, QList<std::pair<QString, QString>> values = {}) {
  return UdpReason{QString::fromLatin1(key), std::move(values)};
}

// A value as it stands in the file, for a message.
QString json_text(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  // A JSON document holds only an array or an object at its top, so the value is wrapped in an
  // array and the brackets are cut off: [70000] becomes 70000.
  return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact))
      .mid(1)
      .chopped(1);
}

// Dotted decimal only ("127.0.0.1"): the short and octal forms some parsers take would listen
// somewhere the user did not write.
bool is_ipv4_text(const QString& text) {
  // Empty parts are kept, so "1..2.3" also splits into four and is caught by the isEmpty() test.
  const QStringList parts = text.split(QLatin1Char('.'));
  if (parts.size() != 4) return false;
  for (const QString& p : parts) {
    if (p.isEmpty() || p.size() > 3) return false;
    for (QChar c : p) {
      // Shuts out signs and blanks, which toInt() would accept.
      if (c < u'0' || c > u'9') return false;
    }
    if (p.toInt() > 255) return false;
  }
  return true;
}

std::optional<int> whole_in(const QJsonValue& v, int lo, int hi) {
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  // The range is tested before the cast, since converting a double that does not fit an int is
  // undefined. 3.0 passes as 3; 3.5 and the string "3" do not.
  if (!std::isfinite(d) || std::floor(d) != d || d < lo || d > hi) return std::nullopt;
  return static_cast<int>(d);
}

// One entry of `fields`: a board number and an array of two positions 0..15.
std::optional<UdpPositions> field_entry(const QString& board, const QJsonValue& v) {
  const std::optional<long long> n = parse_whole(board);
  if (!n || *n < 1 || !v.isArray() || v.toArray().size() != 2) return std::nullopt;
  // The two positions may be equal: [3, 3] drives both motors from one value.
  const std::optional<int> m1 = whole_in(v.toArray().at(0), 0, kUdpMaxFields - 1);
  const std::optional<int> m2 = whole_in(v.toArray().at(1), 0, kUdpMaxFields - 1);
  if (!m1 || !m2) return std::nullopt;
  return UdpPositions{*m1, *m2};
}

// One bad entry is a problem for all boards, including those listed correctly. An empty object
// passes here, and off_reason() then reports each board as not listed.
std::optional<UdpReason> fields_problem(const QJsonValue& fields) {
  if (!fields.isObject()) return reason("udp_fields_missing");
  // A named copy, because toObject() returns a new object each time and both iterators must come
  // from the same one.
  const QJsonObject obj = fields.toObject();
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    if (!field_entry(it.key(), it.value())) return reason("udp_bad_fields", {{"board", it.key()}});
  }
  return std::nullopt;
}

}  // namespace

std::optional<UdpReason> UdpConfig::problem() const {
  // Must come first: after a failed load the values are plain defaults, which would pass every
  // check below.
  if (file_problem) return file_problem;
  const QJsonValue on = values.value(QStringLiteral("enabled"));
  // A null is refused here, whereas for bind_ip, port and format it means "not set".
  if (!on.isUndefined() && !on.isBool()) return reason("udp_enabled_not_bool");
  const QJsonValue ip = values.value(QStringLiteral("bind_ip"));
  // Trimmed just as bind_ip() does it, so the text checked is the text used.
  if (!is_empty_value(ip) && (!ip.isString() || !is_ipv4_text(ip.toString().trimmed()))) {
    return reason("udp_bad_address", {{"address", json_text(ip)}});
  }
  UdpReason why;
  if (!port(&why)) return why;
  const QString fmt = format();
  // `fields` is judged for this format only; with "two_ints_csv" a malformed one does no harm.
  if (fmt == QLatin1String("ints_csv"))
    return fields_problem(values.value(QStringLiteral("fields")));
  if (fmt != QLatin1String("two_ints_csv")) {
    return reason("udp_bad_format",
                  {{"format", json_text(values.value(QStringLiteral("format")))}});
  }
  return std::nullopt;
}

std::optional<UdpReason> UdpConfig::off_reason(int board) const {
  // positions() also gives nothing when there is a problem, so without this test first a broken
  // file would be reported as an unlisted board.
  if (std::optional<UdpReason> p = problem()) return p;
  if (!enabled()) return reason("udp_off_disabled");
  if (!positions(board)) return reason("udp_board_not_listed", {{"board", QString::number(board)}});
  return std::nullopt;
}

bool UdpConfig::enabled() const {
  const QJsonValue v = values.value(QStringLiteral("enabled"));
  return v.isUndefined() || (v.isBool() && v.toBool());
}

QString UdpConfig::bind_ip() const {
  const QJsonValue v = values.value(QStringLiteral("bind_ip"));
  if (is_empty_value(v) || !v.isString()) return QStringLiteral("127.0.0.1");
  return v.toString().trimmed();
}

std::optional<quint16> UdpConfig::port(UdpReason* why) const {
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
    // Unparsable text leaves n at 0 too; ok keeps it from passing for the default port below.
    n = static_cast<double>(whole.value_or(0));
  }
  // A written 0 or "0" counts as "not set".
  if (ok && n == 0) return kUdpDefaultPort;
  // Range first, then the cast: 65536 must never wrap round to 0, a port the system picks.
  if (!ok || n < 1 || n > 65535) {
    if (why) *why = reason("udp_bad_port", {{"port", json_text(v)}});
    return std::nullopt;
  }
  return static_cast<quint16>(n);
}

QString UdpConfig::format() const {
  const QJsonValue v = values.value(QStringLiteral("format"));
  if (is_empty_value(v)) return QStringLiteral("two_ints_csv");
  // A value that is no string becomes an empty name, which matches neither format, so problem()
  // reports it.
  return v.isString() ? v.toString() : QString();
}

QString UdpConfig::timeout_text() const {
  const QJsonValue v = values.value(QStringLiteral("timeout_ms"));
  if (is_empty_value(v)) return QString();
  if (v.isDouble()) {
    const double d = v.toDouble();
    // QString::number(double) keeps six significant digits and would turn 1000000 into 1e+06, so
    // whole numbers go through qint64; the limit keeps that cast in range.
    return std::floor(d) == d && std::fabs(d) < 1e15 ? QString::number(static_cast<qint64>(d))
                                                     : QString::number(d);
  }
  if (v.isString()) return v.toString();
  return QStringLiteral("?");  // not convertible: the copy keeps the previous time-out
}

std::optional<UdpPositions> UdpConfig::positions(int board) const {
  if (problem()) return std::nullopt;
  if (format() == QLatin1String("two_ints_csv")) return UdpPositions{0, 1};
  const QJsonObject fields = values.value(QStringLiteral("fields")).toObject();
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    // Keys are compared as numbers, not as text. If two keys parse to the same number, the first
    // in iteration order wins.
    if (parse_whole(it.key()) == board) return field_entry(it.key(), it.value());
  }
  return std::nullopt;
}

UdpConfig udp_config_from_json(const QByteArray& text, bool file_exists, const QString& path) {
  UdpConfig cfg{defaults(), path, std::nullopt};
  if (!file_exists) return cfg;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError) {
    cfg.file_problem = reason(
        "udp_config_bad_json",
        {{"path", path},
         {"reason", error.errorString() + QStringLiteral(" @ ") + QString::number(error.offset)}});
    return cfg;
  }
  if (!doc.isObject()) {
    cfg.file_problem = reason("udp_config_not_object", {{"path", path}});
    return cfg;
  }
  const QJsonObject file = doc.object();
  for (auto it = file.begin(); it != file.end(); ++it) {
    if (it.key() == QLatin1String("map") && it.value().isObject()) {
      // Merged one level deep: a file that sets only m1 keeps the default m2. toObject() gives a
      // copy, hence the insert afterwards.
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
  if (!QFileInfo::exists(path)) return udp_config_from_json({}, false);
  QFile file(path);
  // A folder of that name cannot be opened as a file either: it counts as unreadable.
  if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
    // Passing false fetches the defaults; the path is still kept for the message.
    UdpConfig cfg = udp_config_from_json({}, false, path);
    cfg.file_problem = reason("udp_config_unreadable", {{"path", path}});
    return cfg;
  }
  // One byte over the limit is enough to recognise a file that is too large without loading it
  // all; exactly 1048576 bytes still pass.
  const QByteArray text = file.read(kUdpConfigMaxBytes + 1);
  if (text.size() > kUdpConfigMaxBytes) {
    UdpConfig cfg = udp_config_from_json({}, false, path);
    cfg.file_problem = reason("udp_config_too_large", {{"path", path}});
    return cfg;
  }
  return udp_config_from_json(text, true, path);
}

QStringList udp_config_candidates() {
  const QString name = QStringLiteral("udp_config.json");
  QStringList out;
  const QString config = user_config_folder();
  if (!config.isEmpty()) out << QDir(config).filePath(QStringLiteral("velmarin/") + name);
  const DataFolder data = program_data_folder();
  if (data.layout != DataLayout::kNotFound && !data.path.isEmpty()) {
    out << QDir::cleanPath(data.path + QStringLiteral("/../") + name);
  }
  out << QDir::current().filePath(name);
  return out;
}

UdpConfig udp_load_config() {
  for (const QString& path : udp_config_candidates()) {
    // The first existing file decides, even when it is unreadable; later candidates are not tried.
    if (QFileInfo::exists(path)) return udp_load_config_from(path);
  }
  return udp_config_from_json({}, false);
}

UdpConfig UdpConfigSource::load() {
  Stamp now;
  for (const QString& path : udp_config_candidates()) {
    const QFileInfo info(path);
    if (!info.exists()) continue;
    // Stamped before the read, so a file changed in between carries the older stamp and is read
    // again next time.
    now = Stamp{path, info.size(), info.lastModified().toMSecsSinceEpoch()};
    break;
  }
  std::lock_guard lock(mutex_);
  // An empty stamp_ equals no Stamp, so the first call fills the cache even when there is no file.
  if (stamp_ == now) return cached_;
  // Read under the lock, so callers that see the same change wait and share one read. A failed
  // load is cached too, until the stamp changes.
  cached_ = now.path.isEmpty() ? udp_config_from_json({}, false) : udp_load_config_from(now.path);
  if (!now.path.isEmpty()) ++reads_;
  stamp_ = now;
  return cached_;
}

std::uint64_t UdpConfigSource::file_reads() const {
  std::lock_guard lock(mutex_);
  return reads_;
}

}  // namespace velmarin
