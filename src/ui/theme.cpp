/*
 * Gives the whole application its dark look from one set of colour constants. apply_theme() is the
 * entry point and sets the style, the palette, the font and the style sheet in that order, all on
 * the QApplication, so that widgets inherit them. The palette serves what the style draws by
 * itself, while the sheet decides wherever it has a rule. Widgets pick a variant through the
 * dynamic properties named in the header, which the sheet's selectors match against.
 */
#include "ui/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QStyleFactory>

#include "common/best_effort.h"
#include "ui/ui_log.h"

namespace velmarin::theme {

// The families are tried in the order listed. The style hint matters only when none of them is
// installed: the font matcher then looks for some other sans-serif face.
QFont base_font(int point_size) {
  QFont font;
  font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans"),
                    QStringLiteral("Noto Sans"), QStringLiteral("Liberation Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(point_size);
  return font;
}

QFont section_font() {
  QFont font = base_font(11);
  font.setBold(true);
  return font;
}

namespace {

// Composes the sheet with colour names and swaps in the values at the end. Where two selectors
// weigh the same, the later rule wins, so order matters: the vmInvalid border stands after the
// :focus border, and an entry with bad text keeps its error edge even while it has the focus. The
// vmPending rule touches only the background, so one entry can show as pending and invalid
// together. Qt matches property selectors when it polishes a widget, so a property changed later
// needs a new polish to show.
QString style_sheet() {
  // Colours by name keep the sheet readable; values come from the palette above.
  QString css = QStringLiteral(R"(
QWidget { background: @base; color: @text; }
QMainWindow, QDialog { background: @base; }
QLabel { background: transparent; }
QLabel[vmRole="muted"] { color: @muted; }
QLabel[vmRole="warning"] { color: @warning; font-weight: bold; }
QLabel[vmRole="link"] { color: @accent; text-decoration: underline; }
QLabel[vmRole="cardTitle"] { font-weight: bold; }
QFrame[vmRole="card"] { background: @card; border: 1px solid @border; }
QWidget[vmRole="cardBody"] { background: @card; }
QGroupBox { background: @base; border: 1px solid @border; margin-top: 14px; padding-top: 6px; font-weight: bold; }
QGroupBox[vmRole="cardBox"] { background: @card; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 2px 8px; color: @text; }
QTabWidget::pane { border: none; background: @base; }
QTabBar { qproperty-drawBase: 0; background: @base; }
QTabBar::tab { background: @cardalt; color: @muted; padding: 8px 14px; border: none; margin-right: 2px; }
QTabBar::tab:selected { background: @card; color: @text; }
QTabBar::tab:hover:!selected { background: @tabhover; color: @text; }
QLineEdit { background: @input; color: @text; border: 1px solid @border; padding: 2px 4px; selection-background-color: @accent2; }
QLineEdit[vmPending="true"] { background: @pending; }
QLineEdit:focus, QComboBox:focus, QPushButton:focus { border: 1px solid @accent; }
QLineEdit[vmInvalid="true"] { border: 1px solid @error; }
QLineEdit:disabled { color: #9aa6c4; }
QComboBox { background: @input; color: @text; border: 1px solid @border; padding: 2px 6px; selection-background-color: @accent2; }
QComboBox:disabled { color: #9aa6c4; }
QComboBox QAbstractItemView { background: @input; color: @text; selection-background-color: @accent2; border: 1px solid @border; }
QPushButton { background: #1a2740; color: @text; border: 1px solid @border; padding: 5px 12px; border-radius: 3px; }
QPushButton:hover { background: #22304d; }
QPushButton:pressed { background: #22304d; }
QPushButton:disabled { background: #131d2f; color: #9aa6c4; }
QPushButton[vmRole="primary"] { background: @accent; color: #ffffff; border: none; }
QPushButton[vmRole="primary"]:focus { border: 1px solid #ffffff; }
QPushButton[vmRole="primary"]:hover, QPushButton[vmRole="primary"]:pressed { background: @accent2; }
QPushButton[vmRole="primary"]:disabled { background: #2a3550; color: #9aa6c4; }
QPushButton[vmRole="stop"] { background: #b3261e; color: #ffffff; border: none; font-weight: bold; }
QPushButton[vmRole="stop"]:focus { border: 1px solid #ffffff; }
QPushButton[vmRole="stop"]:hover, QPushButton[vmRole="stop"]:pressed { background: #d93a2f; }
QPushButton[vmRole="cell"] { padding: 2px 4px; min-width: 18px; }
QPushButton[vmRole="small"] { padding: 3px 7px; }
QRadioButton::indicator, QCheckBox::indicator { width: 12px; height: 12px; border: 1px solid @muted; background: @base; }
QRadioButton::indicator { border-radius: 7px; }
QCheckBox::indicator:checked { background: @accent; border-color: @accent; }
QRadioButton::indicator:checked { border-color: @text; background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 @text, stop:0.4 @text, stop:0.5 @base, stop:1 @base); }
QCheckBox::indicator:disabled, QRadioButton::indicator:disabled { border-color: #4a5570; }
QToolButton { background: @base; color: @muted; border: none; padding: 3px 8px; }
QToolButton:hover, QToolButton:pressed { color: @text; }
QToolButton::menu-indicator { image: none; }
QMenu { background: @card; color: @text; border: 1px solid @border; }
QMenu::item:selected { background: @accent2; }
QMenu::item:disabled { color: #6b7690; }
QRadioButton, QCheckBox { background: transparent; color: @muted; }
QRadioButton:hover, QCheckBox:hover { color: @text; }
QCheckBox:disabled, QRadioButton:disabled { color: #6b7690; }
QScrollArea { border: none; background: @base; }
QScrollBar:vertical { background: @base; width: 12px; margin: 0; border: none; }
QScrollBar::handle:vertical { background: #2a3550; border: none; min-height: 24px; border-radius: 4px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar:horizontal { background: @base; height: 12px; margin: 0; border: none; }
QScrollBar::handle:horizontal { background: #2a3550; border: none; min-width: 24px; border-radius: 4px; }
QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QAbstractScrollArea::corner { background: @base; border: none; }
QLabel[vmRole="tooltip"] { background: @card; color: @text; border: 1px solid @border; padding: 6px 8px; }
QFrame[vmRole="vline"] { background: @border; }
)");
  // A name that begins with another name must come before it, because the replacement is plain
  // text. With "@card" first, "@cardalt" would turn into "#111c2dalt"; with "@accent" first,
  // "@accent2" would turn into "#3b82f62". Keep this order when adding a colour.
  const std::pair<const char*, QColor> colours[] = {
      {"@base", kBase},         {"@cardalt", kCardAlt},
      {"@card", kCard},         {"@border", kCardBorder},
      {"@text", kText},         {"@muted", kMuted},
      {"@accent2", kAccent2},   {"@accent", kAccent},
      {"@input", kInput},       {"@pending", kInputPending},
      {"@tabhover", kTabHover}, {"@warning", kWarning},
      {"@error", kError}};
  // QColor::name() gives the "#rrggbb" form, so "@base" becomes "#0b1220". A name used in the
  // sheet but absent from the table would stay there as unusable text.
  for (const auto& [name, colour] : colours) css.replace(QLatin1String(name), colour.name());
  return css;
}

}  // namespace

void apply_theme(QApplication& app) {
  // A failure part way leaves what was set so far: start-up goes on.
  best_effort(lcUi(), "applying the theme", [&] {
    // create() returns null when the style is not available, and the current style then stays. The
    // application takes ownership of the new one. This comes before setPalette() because a change
    // of style can reset the palette.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    QPalette p;
    p.setColor(QPalette::Window, kBase);
    p.setColor(QPalette::WindowText, kText);
    // The Base role is the background of text entries and item views, not of the window, hence the
    // input colour here and kBase for Window above.
    p.setColor(QPalette::Base, kInput);
    p.setColor(QPalette::AlternateBase, kCardAlt);
    p.setColor(QPalette::Text, kText);
    p.setColor(QPalette::Button, kCard);
    p.setColor(QPalette::ButtonText, kText);
    p.setColor(QPalette::Highlight, kAccent2);
    p.setColor(QPalette::HighlightedText, kText);
    p.setColor(QPalette::ToolTipBase, kCard);
    p.setColor(QPalette::ToolTipText, kText);
    p.setColor(QPalette::Link, kAccent);
    // Fusion draws bevels and base lines (the tab bar's, a frame's edge) from these; left at
    // their defaults they come out as white lines across the dark window.
    p.setColor(QPalette::Light, kCardBorder);
    p.setColor(QPalette::Midlight, kCardBorder);
    p.setColor(QPalette::Mid, kCardBorder);
    p.setColor(QPalette::Dark, kBase);
    p.setColor(QPalette::Shadow, kBase);
    // setColor() without a group writes the active, inactive and disabled groups alike, so these
    // three lines must follow the general ones or they would be overwritten. The colour equals the
    // #9aa6c4 that the sheet gives disabled entries and buttons.
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x9a, 0xa6, 0xc4));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9a, 0xa6, 0xc4));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x9a, 0xa6, 0xc4));
    app.setPalette(p);
    // The sheet sets font weights but no family or size, so both come from here, at the default of
    // 10 points, unless a widget has a font of its own.
    app.setFont(base_font());
    app.setStyleSheet(style_sheet());
  });
}

}  // namespace velmarin::theme
