#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "board/prompter.h"

namespace velmarin::test {

// Records every question and message; answers yes/no and OK/Cancel questions from a script
// (an exhausted script answers "no") and file dialogs from a list of names.
class ScriptedPrompter : public Prompter {
 public:
  struct Asked {
    QString kind;  // "warning", "error", "information", "yes_no", "ok_cancel", "save", "open"
    QString title;
    QString text;
  };

  // What each file dialog was opened with.
  struct FileDialog {
    QString directory;
    QString filter;
    QString default_suffix;
  };

  std::vector<Asked> asked;
  std::vector<FileDialog> file_dialogs;
  std::deque<bool> answers;
  std::deque<QString> file_names;
  // Runs inside each question, as a modal box's nested event loop would let other work run.
  std::function<void()> while_open;

  void warning(const QString& t, const QString& x) override { record("warning", t, x); }
  void error(const QString& t, const QString& x) override { record("error", t, x); }
  void information(const QString& t, const QString& x) override { record("information", t, x); }
  bool ask_yes_no(const QString& t, const QString& x) override {
    record("yes_no", t, x);
    return next_answer();
  }
  bool ask_ok_cancel(const QString& t, const QString& x) override {
    record("ok_cancel", t, x);
    return next_answer();
  }
  QString save_file_name(const QString& t, const QString& directory, const QString& filter,
                         const QString& default_suffix) override {
    file_dialogs.push_back({directory, filter, default_suffix});
    record("save", t, {});
    return next_file();
  }
  QString open_file_name(const QString& t, const QString& directory,
                         const QString& filter) override {
    file_dialogs.push_back({directory, filter, {}});
    record("open", t, {});
    return next_file();
  }

  const Asked* last() const { return asked.empty() ? nullptr : &asked.back(); }
  void clear() {
    asked.clear();
    file_dialogs.clear();
  }

 private:
  void record(const char* kind, const QString& title, const QString& text) {
    asked.push_back({QString::fromLatin1(kind), title, text});
    if (while_open) while_open();
  }
  bool next_answer() {
    if (answers.empty()) return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
  QString next_file() {
    if (file_names.empty()) return {};
    QString f = file_names.front();
    file_names.pop_front();
    return f;
  }
};

}  // namespace velmarin::test
