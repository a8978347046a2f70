#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "firmware/firmware_files.h"

class QLabel;

namespace velmarin {

class Prompter;

// What the firmware window asks of its surroundings; tests supply their own.
struct FirmwareWindowServices {
  // Message boxes and the save dialog; null: boxes over the firmware window.
  Prompter* prompter = nullptr;
  // Shows a folder in the system's file manager; empty: the desktop's default handler.
  std::function<void(const QString& folder)> open_folder;
};

// The firmware window: tells where the firmware comes from (a sketch the user put in the
// override folder, or the bundled archive), opens that folder, exports the archive into it and
// saves a copy of the archive. Its texts are chosen once, by the language given when it opens
// (the window is modal: the language cannot change while it is open). Deletes itself when closed.
class FirmwareWindow : public QDialog {
  Q_OBJECT
 public:
  using Services = FirmwareWindowServices;

  using Translate = std::function<QString(const QString& key)>;

  // Builds the whole window; `translate` gives the Close button's text.
  FirmwareWindow(QWidget* parent, const QString& lang, const FirmwarePaths& paths,
                 const Translate& translate, Services services = {});
  ~FirmwareWindow() override;

  // The information label's lines, as shown.
  QString info_text() const;
  const FirmwarePaths& paths() const { return paths_; }

  // The three buttons.
  void open_override_folder();
  void export_bundled();
  void download_bundled();

  // Opens the window over `parent` with the running program's paths; null when it could not be
  // built.
  static FirmwareWindow* open(QWidget* parent, const QString& lang, const Translate& translate);

 private:
  QString text(const char* key) const;  // the string-table text in the window's language
  void build(const Translate& translate);

  QString lang_;
  FirmwarePaths paths_;
  Services services_;
  std::unique_ptr<Prompter> own_prompter_;
  QLabel* info_ = nullptr;
};

// The information label's lines for a detection result, in `lang`.
QString firmware_info_text(const OverrideDetection& detection, const QString& lang);

}  // namespace velmarin
