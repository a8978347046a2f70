/*
 * Keeps at most one Qt catalogue installed in the application and swaps it when the language
 * changes. The application holds only a plain pointer to the translator, while this object owns
 * it, so it must be taken out before it is destroyed. installed_ is set last, after loading and
 * installing have both succeeded, and therefore names what is really in use.
 */
#include "i18n/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace velmarin {

QtTranslations::QtTranslations(QString directory) : directory_(std::move(directory)) {
  if (directory_.isEmpty()) directory_ = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

// The application may outlive this object, so the translator is withdrawn before its owner goes.
QtTranslations::~QtTranslations() {
  remove();
}

// Withdraws first and destroys second, so the application is not left with a pointer to a deleted
// translator. With nothing installed it changes nothing.
void QtTranslations::remove() {
  if (translator_) QCoreApplication::removeTranslator(translator_.get());
  translator_.reset();
  installed_.clear();
}

// The former catalogue goes before the new one is tried. After a failure no catalogue is installed
// and installed_ is empty, so the next call with the same language tries again instead of
// returning early.
bool QtTranslations::follow(const QString& lang) {
  if (lang == installed_) return true;
  remove();
  // installed_ stays empty for English, because no catalogue stands behind it.
  if (lang == QLatin1String("en")) return true;
  // qtbase holds every text the widgets module shows (QPlatformTheme's standard buttons,
  // QMessageBox, QFileDialog, QLineEdit's menu).
  auto translator = std::make_unique<QTranslator>();
  // Builds the file name from the prefix, the separator and the locale: "pl" leads to qtbase_pl.qm
  // in directory_.
  if (!translator->load(QLocale(lang), QStringLiteral("qtbase"), QStringLiteral("_"), directory_)) {
    return false;
  }
  // Installing does not transfer ownership. On refusal the local pointer destroys the translator
  // and the members stay cleared.
  if (!QCoreApplication::installTranslator(translator.get())) return false;
  translator_ = std::move(translator);
  installed_ = lang;
  return true;
}

}  // namespace velmarin
