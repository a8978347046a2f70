#include "board/sending/change_classes.h"

namespace velmarin {
namespace {

// Every key not listed here is risky (Ks, reverse PWM, PWM frequency, divider, and any key this
// list does not know): a new key must be shown safe before it may go out without SHIFT.
const QStringList kSafeKeys = {"kp1",     "ki1",     "kd1",     "kp2",     "ki2",  "kd2",
                               "pwmmin1", "pwmmax1", "pwmmin2", "pwmmax2", "lim1", "clip1",
                               "lim2",    "clip2",   "dead1",   "dead2"};

}  // namespace

bool is_safe_key(const QString& key) {
  return kSafeKeys.contains(key);
}

ChangeClasses classify_changes(const QStringList& keys) {
  ChangeClasses out;
  for (const QString& key : keys) (is_safe_key(key) ? out.safe : out.risky) << key;
  return out;
}

}  // namespace velmarin
