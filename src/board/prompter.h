#pragma once

#include <QString>

namespace velmarin {

// How board logic asks the user something or tells them about a refused action. The UI layer
// answers with modal message boxes and file dialogs; tests answer from a script. Called on the UI
// thread only. In Qt a modal box runs a nested event loop, so timers and posted work may run while
// one of these calls is waiting.
class Prompter {
 public:
  virtual ~Prompter() = default;
  virtual void warning(const QString& title, const QString& text) = 0;
  virtual void error(const QString& title, const QString& text) = 0;
  virtual void information(const QString& title, const QString& text) = 0;
  virtual bool ask_yes_no(const QString& title, const QString& text) = 0;
  virtual bool ask_ok_cancel(const QString& title, const QString& text) = 0;
  // Empty result: the user cancelled. `directory` may name a file to propose; `filter` lists the
  // file types ("INI files (*.ini);;All files (*.*)"); a name typed without an extension gets
  // `default_suffix` (without its dot) before the dialog asks about replacing an existing file.
  virtual QString save_file_name(const QString& title, const QString& directory,
                                 const QString& filter,
                                 const QString& default_suffix = QString()) = 0;
  virtual QString open_file_name(const QString& title, const QString& directory,
                                 const QString& filter) = 0;
};

// Answers nothing and refuses every question; for controllers that have no user to ask.
class SilentPrompter : public Prompter {
 public:
  void warning(const QString&, const QString&) override {}
  void error(const QString&, const QString&) override {}
  void information(const QString&, const QString&) override {}
  bool ask_yes_no(const QString&, const QString&) override { return false; }
  bool ask_ok_cancel(const QString&, const QString&) override { return false; }
  QString save_file_name(const QString&, const QString&, const QString&, const QString&) override {
    return {};
  }
  QString open_file_name(const QString&, const QString&, const QString&) override { return {}; }
};

}  // namespace velmarin
