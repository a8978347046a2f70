#pragma once

#include <QString>
#include <memory>

class QTranslator;

namespace velmarin {

// Qt's own texts (the buttons of standard message boxes, file dialogs, entry context menus) in
// the user interface's language, from the catalogues Qt ships (Debian: qt6-translations-l10n).
// English needs no catalogue: Qt's texts are English. Owned by the main window; UI thread only.
class QtTranslations {
 public:
  // `directory`: where the catalogues (qtbase_pl.qm, ...) are; empty means Qt's own folder.
  explicit QtTranslations(QString directory = {});
  ~QtTranslations();
  QtTranslations(const QtTranslations&) = delete;
  QtTranslations& operator=(const QtTranslations&) = delete;

  // Installs the catalogue of `lang` in the application, replacing the one of the previous
  // language, or removes it for English. False when the language needs a catalogue that could
  // not be loaded; Qt's English texts then stay.
  bool follow(const QString& lang);
  // The language whose catalogue is installed; empty when none is.
  const QString& installed_language() const { return installed_; }
  const QString& directory() const { return directory_; }

 private:
  void remove();

  QString directory_;
  std::unique_ptr<QTranslator> translator_;
  QString installed_;
};

}  // namespace velmarin
