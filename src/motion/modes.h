#pragma once

#include <QString>
#include <vector>

namespace velmarin {

// The operating modes, in the order of the mode selector.
struct ModeItem {
  QString code;          // "monitor", "manual", "sine", "triangle", "square", "motion", "udp"
  QString name_key;      // string-table key of the display name
  QString english_name;  // the English display name
};

const std::vector<ModeItem>& mode_items();

// Display names of the modes in `lang`, in selector order.
QStringList mode_display_list(const QString& lang);

// The code of the mode shown as `text`: first by its name in `lang`, then by its English name;
// anything else counts as Monitor.
QString display_to_code(const QString& text, const QString& lang);

// The display name of `code` in `lang` (Monitor's for an unknown code).
QString code_to_display(const QString& code, const QString& lang);

// Sine, Triangle and Square: the waves, which share one running phase.
bool is_wave_code(const QString& code);
// The waves and Motion: the modes that generate targets from the generator settings.
bool is_generator_code(const QString& code);

}  // namespace velmarin
