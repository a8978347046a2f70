#pragma once

#include <QString>
#include <QStringList>

namespace velmarin {

// Keys whose change may be sent alone (gains Kp/Ki/Kd, PWM limits, Max Limits, Clip, dead zone).
// Every other key is risky: Ks, reverse PWM, PWM frequency, divider.
bool is_safe_key(const QString& key);

struct ChangeClasses {
  QStringList safe;
  QStringList risky;
};
ChangeClasses classify_changes(const QStringList& keys);

}  // namespace velmarin
