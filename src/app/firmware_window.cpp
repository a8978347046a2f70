/*
 * Builds a modal window that shows where the firmware comes from and offers three actions on it.
 * The constructor first fills in a missing prompter and folder opener, then build() creates the
 * widgets and connects the buttons to the public action methods. Those methods share paths_ and
 * services_, so both must be set before a button can be pressed. The label's text comes from a
 * free function that needs no window.
 */
#include "app/firmware_window.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/app_log.h"
#include "board/prompter.h"
#include "common/best_effort.h"
#include "firmware/safe_extract.h"
#include "i18n/strings.h"
#include "ui/qt_prompter.h"
#include "ui/widgets.h"

namespace velmarin {

namespace {

// fromLocalFile makes a file URL out of the path, so characters such as '#' in a folder name are
// not read as URL syntax.
void open_in_file_manager(const QString& folder) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(folder));  // a failure is not the user's concern
}

}  // namespace

// kOk gives two lines, the override source and the sketch's file name. kMultipleIno gives the
// bundled source followed by the invalid-override notice, and any other status gives the bundled
// line alone.
QString firmware_info_text(const OverrideDetection& detection, const QString& lang) {
  const bool found = detection.status == OverrideStatus::kOk;
  QStringList lines;
  lines << tr(lang,
              found ? QStringLiteral("fw_source_override") : QStringLiteral("fw_source_bundled"));
  if (found) {
    lines << fill(tr(lang, QStringLiteral("fw_detected")),
                  {{"file", QFileInfo(detection.sketch).fileName()}});
  }
  if (detection.status == OverrideStatus::kMultipleIno)
    lines << tr(lang, QStringLiteral("fw_override_invalid"));
  return lines.join(QLatin1Char('\n'));
}

FirmwareWindow::FirmwareWindow(QWidget* parent, const QString& lang, const FirmwarePaths& paths,
                               const Translate& translate, Services services)
    : QDialog(parent), lang_(lang), paths_(paths), services_(std::move(services)) {
  // services_.prompter is the pointer the actions use, whoever owns it. own_prompter_ only keeps
  // the default one alive as long as the window; a supplied prompter stays the caller's and must
  // outlive the window.
  if (!services_.prompter) {
    auto prompter = std::make_unique<QtPrompter>();
    prompter->set_parent(this);
    services_.prompter = prompter.get();
    own_prompter_ = std::move(prompter);
  }
  if (!services_.open_folder) services_.open_folder = open_in_file_manager;
  // Closing deletes the object, so an instance that can be closed must come from new.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowModality(Qt::ApplicationModal);
  setObjectName(QStringLiteral("firmware_window"));
  setWindowTitle(text("menu_firmware"));
  build(translate);
  // As wide as it always was and as tall as its contents: no empty band above the Close button.
  resize(760, heightForWidth(760) > 0 ? heightForWidth(760) : sizeHint().height());
}

// Defined here because the header only forward-declares Prompter, and destroying own_prompter_
// needs the complete type.
FirmwareWindow::~FirmwareWindow() = default;

QString FirmwareWindow::text(const char* key) const {
  // The qualification is needed: inside a QObject class a plain tr would find QObject::tr.
  return velmarin::tr(lang_, QLatin1String(key));
}

QString FirmwareWindow::info_text() const {
  // info_ is null until build() has made the label.
  return info_ ? info_->text() : QString();
}

void FirmwareWindow::build(const Translate& translate) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(10);

  info_ = new QLabel(firmware_info_text(detect_override(paths_.override_folder), lang_), this);
  info_->setObjectName(QStringLiteral("firmware_info"));
  info_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  info_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(info_);

  auto* row = new QHBoxLayout();
  row->setSpacing(8);
  // Each caption is paired with the method its button runs; the loop below adds them to the row in
  // this order.
  const std::pair<QString, void (FirmwareWindow::*)()> buttons[] = {
      {text("fw_open_folder"), &FirmwareWindow::open_override_folder},
      {text("fw_export"), &FirmwareWindow::export_bundled},
      {text("fw_download"), &FirmwareWindow::download_bundled},
  };
  for (const auto& [caption, action] : buttons) {
    auto* button = new QPushButton(caption, this);
    connect(button, &QPushButton::clicked, this, action);
    row->addWidget(button);
  }
  // The stretch takes the spare width, which keeps the buttons together at the left.
  row->addStretch(1);
  layout->addLayout(row);

  auto* notice = muted_label(text("fw_notice"), this);
  notice->setObjectName(QStringLiteral("firmware_notice"));
  notice->setWordWrap(true);
  // The 760-wide window leaves 736 between its two 12-pixel margins, so the wrapped notice fits
  // within 720.
  notice->setMaximumWidth(720);
  layout->addWidget(notice);
  layout->addSpacing(6);

  auto* close = new QPushButton(translate(QStringLiteral("btn_close")), this);
  close->setObjectName(QStringLiteral("btn_close"));
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  layout->addWidget(close, 0, Qt::AlignRight);
}

void FirmwareWindow::open_override_folder() {
  QDir().mkpath(paths_.override_folder);  // failure ignored: the file manager says what it finds
  services_.open_folder(paths_.override_folder);
}

void FirmwareWindow::export_bundled() {
  // Creates the folder with any missing parents, since the archive is unpacked straight into it.
  QDir().mkpath(paths_.override_folder);
  const ExtractResult result = extract_zip_safely(paths_.archive, paths_.override_folder);
  if (result.ok) {
    services_.prompter->information(windowTitle(), text("fw_exported"));
  } else {
    services_.prompter->warning(windowTitle(),
                                fill(text("fw_export_failed"), {{"reason", result.error}}));
  }
}

void FirmwareWindow::download_bundled() {
  // Checked before the save dialog, so the user is not asked for a name when there is nothing to
  // copy.
  if (!QFileInfo(paths_.archive).isFile()) {
    services_.prompter->warning(windowTitle(), text("fw_zip_missing"));
    return;
  }
  const QString proposed = QDir::current().filePath(QLatin1String(kFirmwareArchiveName));
  const QString chosen = services_.prompter->save_file_name(text("fw_download_title"), proposed,
                                                            text("fw_zip_filter"));
  // No name chosen ends the download quietly, with no message.
  if (chosen.isEmpty()) return;
  // copy_file_bytes answers with an error text, and an empty one counts as success.
  const QString error =
      copy_file_bytes(paths_.archive, with_default_extension(chosen, QStringLiteral(".zip")));
  if (error.isEmpty()) {
    services_.prompter->information(windowTitle(), text("fw_saved"));
  } else {
    services_.prompter->warning(windowTitle(), fill(text("fw_save_failed"), {{"reason", error}}));
  }
}

FirmwareWindow* FirmwareWindow::open(QWidget* parent, const QString& lang,
                                     const Translate& translate) {
  try {
    // No services are passed, so the constructor supplies its own message boxes and the desktop's
    // file manager. The window frees itself on close; the caller must not delete it.
    auto* window = new FirmwareWindow(parent, lang, firmware_paths(), translate);
    window->show();
    return window;
  } catch (...) {
    log_caught(lcApp(), "opening the firmware window");
    return nullptr;  // the window is abandoned; a throwing constructor has freed it
  }
}

}  // namespace velmarin
