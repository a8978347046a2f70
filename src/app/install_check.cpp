/*
 * Checks what the program needs at run time and prints a line for each item, with the exit code as
 * the verdict.
 */
#include "app/install_check.h"

#include <QFileInfo>
#include <QLabel>

#include "app/app.h"
#include "app/firmware_window.h"
#include "app/help_window.h"
#include "common/data_folder.h"

namespace velmarin {

int run_install_check(App& window, QTextStream& out) {
  bool ok = true;
  // One failed item turns ok false for good, yet the later checks still run, so a single run lists
  // everything missing.
  auto report = [&](const QString& what, const QString& value, bool good) {
    out << what << ": " << value << (good ? "" : "  [MISSING]") << '\n';
    ok = ok && good;
  };
  const DataFolder data = program_data_folder();
  report(QStringLiteral("data folder"), data.path, data.layout != DataLayout::kNotFound);
  const QLabel* logo = window.logo_label();
  report(QStringLiteral("logo"), logo ? QStringLiteral("shown") : QStringLiteral("none"),
         logo && !logo->pixmap().isNull());

  // A stack object is possible despite delete-on-close because this window is never shown or
  // closed.
  FirmwareWindow firmware(&window, window.lang(), firmware_paths(),
                          [&window](const QString& key) { return window.translate(key); });
  report(QStringLiteral("firmware archive"), firmware.paths().archive,
         QFileInfo(firmware.paths().archive).isFile());
  // Printed for information only; it does not affect the result.
  out << "override folder: " << firmware.paths().override_folder << '\n';
  out << "firmware window: " << QString(firmware.info_text()).replace('\n', QStringLiteral(" | "))
      << '\n';

  int texts = 0;
  for (HelpDoc doc : kAllHelpDocs) {
    for (const char* lang : {"en", "pl"})
      texts += help_text(doc, QLatin1String(lang)).isEmpty() ? 0 : 1;
  }
  // Four documents in two languages make 8; a new document or language must change both eights.
  report(QStringLiteral("help texts"), QStringLiteral("%1 of 8").arg(texts), texts == 8);
  out << (ok ? "install check: OK" : "install check: FAILED") << '\n';
  out.flush();
  return ok ? 0 : 1;
}

}  // namespace velmarin
