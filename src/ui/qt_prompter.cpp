#include "ui/qt_prompter.h"

#include <QFileDialog>
#include <QMessageBox>

namespace velmarin {

void QtPrompter::warning(const QString& title, const QString& text) {
  QMessageBox::warning(parent_, title, text);
}

void QtPrompter::error(const QString& title, const QString& text) {
  QMessageBox::critical(parent_, title, text);
}

void QtPrompter::information(const QString& title, const QString& text) {
  QMessageBox::information(parent_, title, text);
}

bool QtPrompter::ask_yes_no(const QString& title, const QString& text) {
  return QMessageBox::question(parent_, title, text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

bool QtPrompter::ask_ok_cancel(const QString& title, const QString& text) {
  return QMessageBox::question(parent_, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                               QMessageBox::Cancel) == QMessageBox::Ok;
}

QString QtPrompter::save_file_name(const QString& title, const QString& directory,
                                   const QString& filter) {
  return QFileDialog::getSaveFileName(parent_, title, directory, filter);
}

QString QtPrompter::open_file_name(const QString& title, const QString& directory,
                                   const QString& filter) {
  return QFileDialog::getOpenFileName(parent_, title, directory, filter);
}

}  // namespace velmarin
