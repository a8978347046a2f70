/*
 * Shows a compiled-in help text in a modal, read-only window. doc_info is the one table behind it
 * all: it gives the resource name, the title key and the preferred size for each document.
 * open_help_window loads the text first and creates the window only if there is some, so a missing
 * resource leaves nothing to clean up.
 */
#include "app/help_window.h"

#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QVBoxLayout>

#include "app/app_log.h"
#include "common/best_effort.h"

namespace velmarin {

namespace {

struct DocInfo {
  const char* file;       // resource base name
  const char* title_key;  // string-table key of the title
  QSize size;
};

DocInfo doc_info(HelpDoc doc) {
  switch (doc) {
    case HelpDoc::kManual:
      return {"manual", "manual_title", {920, 720}};
    case HelpDoc::kQuickStart:
      return {"quick_start", "quick_start_title", {760, 520}};
    case HelpDoc::kTuningChecklist:
      return {"tuning_checklist", "tuning_checklist_title", {760, 560}};
    case HelpDoc::kDisclaimer:
      return {"disclaimer", "disclaimer_title", {820, 520}};
  }
  // Reached only by a value outside the enumerators; it falls back to the manual.
  return {"manual", "manual_title", {920, 720}};
}

// The window's size, or what a small screen offers.
QSize bounded_to_screen(QSize size, const QWidget* parent) {
  // Without a parent the primary screen counts; with no screen at all the size stays as asked.
  const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  // Width and height are limited separately: 920x720 on an 800x900 available area becomes 800x720.
  if (screen) size = size.boundedTo(screen->availableGeometry().size());
  return size;
}

}  // namespace

QString help_text(HelpDoc doc, const QString& lang) {
  // The match is exact, so "PL" or "pl_PL" also gets English.
  const QString suffix = lang == QLatin1String("pl") ? QStringLiteral("pl") : QStringLiteral("en");
  // For example, kQuickStart in "pl" reads :/help/quick_start_pl.txt.
  QFile file(QStringLiteral(":/help/%1_%2.txt").arg(QLatin1String(doc_info(doc).file), suffix));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

QString help_title_key(HelpDoc doc) {
  return QLatin1String(doc_info(doc).title_key);
}

QDialog* open_help_window(QWidget* parent, HelpDoc doc, const QString& lang,
                          const std::function<QString(const QString& key)>& translate) {
  // Declared outside the try block so that the handler can delete a half-built window.
  QDialog* window = nullptr;
  try {
    const QString body = help_text(doc, lang);
    if (body.isEmpty()) return nullptr;
    const DocInfo info = doc_info(doc);
    window = new QDialog(parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    window->setWindowTitle(translate(help_title_key(doc)));
    window->setObjectName(QStringLiteral("help_%1").arg(QLatin1String(info.file)));
    window->resize(bounded_to_screen(info.size, parent));

    auto* layout = new QVBoxLayout(window);
    auto* text = new QPlainTextEdit(window);
    text->setObjectName(QStringLiteral("help_text"));
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A word too long for the line is broken, so no text runs past the window's width.
    text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->document()->setDocumentMargin(10);
    text->setPlainText(body);
    text->setReadOnly(true);
    // Must follow setReadOnly, which sets interaction flags of its own and would drop keyboard
    // selection.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setAccessibleName(window->windowTitle());
    layout->addWidget(text, 1);

    auto* close = new QPushButton(translate(QStringLiteral("btn_close")), window);
    close->setObjectName(QStringLiteral("btn_close"));
    close->setDefault(true);
    QObject::connect(close, &QPushButton::clicked, window, &QDialog::close);
    layout->addSpacing(8);
    layout->addWidget(close, 0, Qt::AlignHCenter);
    layout->addSpacing(8);

    window->show();
    // Focus goes to the text, so the arrow and page keys scroll it at once.
    text->setFocus();
    return window;
  } catch (...) {
    log_caught(lcApp(), "opening a help window");
    // Takes the child widgets with it; deleting null, when nothing was created yet, does nothing.
    delete window;
    return nullptr;
  }
}

}  // namespace velmarin
