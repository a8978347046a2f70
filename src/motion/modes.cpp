/*
 * Converts between mode codes and the names shown in a language by searching one fixed table. The
 * selector list and both conversions walk that table from the top, so its order sets the selector
 * order and also decides which mode wins when two names match. Unmatched input ends at Monitor.
 */
#include "motion/modes.h"

#include <QStringList>

#include "i18n/strings.h"

namespace velmarin {

const std::vector<ModeItem>& mode_items() {
  // Built on the first call and kept until exit, so the returned reference stays valid.
  static const std::vector<ModeItem> items = {
      {"monitor", "mode_monitor", "Monitor"},
      {"manual", "mode_manual", "Manual"},
      {"sine", "mode_sine", "Sine"},
      {"triangle", "mode_triangle_soon", "Triangle"},
      {"square", "mode_square_soon", "Square"},
      {"motion", "mode_motion_soon", "Motion"},
      {"udp", "mode_udp_soon", "UDP pass-through"},
  };
  return items;
}

QStringList mode_display_list(const QString& lang) {
  QStringList names;
  for (const ModeItem& m : mode_items()) names << tr(lang, m.name_key, m.english_name);
  return names;
}

QString display_to_code(const QString& text, const QString& lang) {
  const QString shown = text.trimmed();
  for (const ModeItem& m : mode_items()) {
    if (tr(lang, m.name_key, m.english_name) == shown) return m.code;
  }
  // This pass comes second so that a name in lang beats another mode's equal English name.
  for (const ModeItem& m : mode_items()) {
    if (m.english_name == shown) return m.code;
  }
  return QStringLiteral("monitor");
}

QString code_to_display(const QString& code, const QString& lang) {
  for (const ModeItem& m : mode_items()) {
    if (m.code == code) return tr(lang, m.name_key, m.english_name);
  }
  return tr(lang, QStringLiteral("mode_monitor"), QStringLiteral("Monitor"));
}

bool is_wave_code(const QString& code) {
  return code == QLatin1String("sine") || code == QLatin1String("triangle") ||
         code == QLatin1String("square");
}

bool is_generator_code(const QString& code) {
  return is_wave_code(code) || code == QLatin1String("motion");
}

}  // namespace velmarin
