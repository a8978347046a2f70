/*
 * Shows each message or question as a modal dialog and returns once the user has dealt with it.
 * Any way out other than agreeing counts as a refusal: false from the questions, an empty string
 * from the file pickers.
 */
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

// No is the default button, so Enter pressed without reading does not agree; Escape also gives No.
bool QtPrompter::ask_yes_no(const QString& title, const QString& text) {
  return QMessageBox::question(parent_, title, text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

bool QtPrompter::ask_ok_cancel(const QString& title, const QString& text) {
  return QMessageBox::question(parent_, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                               QMessageBox::Cancel) == QMessageBox::Ok;
}

QString QtPrompter::save_file_name(const QString& title, const QString& directory,
                                   const QString& filter, const QString& default_suffix) {
  // The static helper cannot add a default suffix; the dialog must, so that its question about
  // replacing an existing file is asked about the name that will really be written.
  QFileDialog dialog(parent_, title, directory, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // AnyFile accepts a name that does not exist yet, as a new file needs.
  dialog.setFileMode(QFileDialog::AnyFile);
  // With the suffix "ini" a typed "board" becomes "board.ini", while "board.txt" stays as it is.
  if (!default_suffix.isEmpty()) dialog.setDefaultSuffix(default_suffix);
  if (dialog.exec() != QDialog::Accepted) return {};
  // value(0) yields an empty string should the list be empty, the same answer as a cancel.
  return dialog.selectedFiles().value(0);
}

QString QtPrompter::open_file_name(const QString& title, const QString& directory,
                                   const QString& filter) {
  return QFileDialog::getOpenFileName(parent_, title, directory, filter);
}

}  // namespace velmarin
