#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;

namespace velmarin::theme {

// The dark theme's palette.
inline const QColor kBase{0x0b, 0x12, 0x20};
inline const QColor kCard{0x11, 0x1c, 0x2d};
inline const QColor kCardAlt{0x0f, 0x19, 0x28};
inline const QColor kCardBorder{0x1f, 0x2a, 0x3a};
inline const QColor kText{0xf2, 0xf5, 0xff};
inline const QColor kMuted{0xb7, 0xc0, 0xd6};
inline const QColor kAccent{0x3b, 0x82, 0xf6};
inline const QColor kAccent2{0x25, 0x63, 0xeb};
inline const QColor kInput{0x0c, 0x14, 0x24};
inline const QColor kInputPending{0x2b, 0x22, 0x08};
inline const QColor kTabHover{0x13, 0x21, 0x3a};
inline const QColor kWarning{0xf5, 0x9e, 0x0b};  // a state that needs the user: a motor cut out
inline const QColor kError{0xef, 0x44, 0x44};    // an entry whose text is not a valid value

// "Segoe UI" where installed, else the system's sans family.
QFont base_font(int point_size = 10);
QFont section_font();  // 11 bold

// Fusion style, palette and the style sheet of every themed widget kind. Failures leave the
// rest of the theme unset.
void apply_theme(QApplication& app);

// Dynamic properties the style sheet keys on.
inline constexpr char kRoleProperty[] = "vmRole";        // "card", "muted", "cardTitle", ...
inline constexpr char kPendingProperty[] = "vmPending";  // true: pending tuning entry
inline constexpr char kInvalidProperty[] = "vmInvalid";  // true: entry text is not a valid value

}  // namespace velmarin::theme
