/*
 * Implements the Prompter interface with Qt dialogs; its only state is the parent widget, which
 * each call reads afresh, so a new parent applies from the next dialog on.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include "board/prompter.h"

namespace velmarin {

// Asks with modal message boxes and file dialogs over the main window.
class QtPrompter : public Prompter {
 public:
  void set_parent(QWidget* parent) { parent_ = parent; }

  void warning(const QString& title, const QString& text) override;
  void error(const QString& title, const QString& text) override;
  void information(const QString& title, const QString& text) override;
  bool ask_yes_no(const QString& title, const QString& text) override;
  bool ask_ok_cancel(const QString& title, const QString& text) override;
  QString save_file_name(const QString& title, const QString& directory, const QString& filter,
                         const QString& default_suffix) override;
  QString open_file_name(const QString& title, const QString& directory,
                         const QString& filter) override;

 private:
  // Not owned. It turns null when the widget is destroyed, so a later dialog opens without a
  // parent rather than on a dangling pointer.
  QPointer<QWidget> parent_;
};

}  // namespace velmarin
