#pragma once

#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace velmarin {

enum class HelpDoc { kManual, kQuickStart, kTuningChecklist, kDisclaimer };

inline constexpr HelpDoc kAllHelpDocs[] = {HelpDoc::kManual, HelpDoc::kQuickStart,
                                           HelpDoc::kTuningChecklist, HelpDoc::kDisclaimer};

// The body text of a help document in `lang`: "pl" selects Polish, anything else English. The
// texts are compiled into the program; empty only if the build lost one.
QString help_text(HelpDoc doc, const QString& lang);

// String-table key of the window title.
QString help_title_key(HelpDoc doc);

// Opens the document's modal, read-only text window over `parent` and returns it (it deletes
// itself when closed). Title and text are taken now, in `lang`: an open window keeps its language
// when the user switches later. Null when the window could not be built.
QDialog* open_help_window(QWidget* parent, HelpDoc doc, const QString& lang,
                          const std::function<QString(const QString& key)>& translate);

}  // namespace velmarin
