#include <QApplication>
#include <QTextStream>
#include <clocale>

#include "app/app.h"
#include "app/install_check.h"
#include "common/log_dir.h"
#include "ui/qt_prompter.h"
#include "ui/theme.h"

int main(int argc, char** argv) {
  // Logs go to ./logs, or to the working directory when that folder cannot be made.
  velmarin::init_log_dir();
  QApplication app(argc, argv);
  QApplication::setApplicationName(velmarin::App::kAppName);
  QApplication::setApplicationVersion(velmarin::App::kVersion);
  // Qt adopts the user's locale for the C library; keep number formatting independent of it.
  std::setlocale(LC_NUMERIC, "C");
  velmarin::theme::apply_theme(app);

  velmarin::QtPrompter prompter;
  velmarin::App window(&prompter);
  prompter.set_parent(&window);
  if (QApplication::arguments().contains(QStringLiteral("--check-install"))) {
    QTextStream out(stdout);
    return velmarin::run_install_check(window, out);
  }
  window.show();
  return QApplication::exec();
}
