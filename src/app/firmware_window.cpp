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
#include "ui/qt_prompter.h"
#include "ui/widgets.h"

namespace velmarin {

namespace {

QString pick(const QString& lang, const char* en, const char* pl) {
  return QString::fromUtf8(lang == QLatin1String("pl") ? pl : en);
}

void open_in_file_manager(const QString& folder) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(folder));  // a failure is not the user's concern
}

}  // namespace

QString firmware_info_text(const OverrideDetection& detection, const QString& lang) {
  const bool found = detection.status == OverrideStatus::kOk;
  QStringList lines;
  lines << QStringLiteral("Source: ") +
               (found ? QStringLiteral("Override (./SMC3/)")
                      : pick(lang, "Bundled (v1.3.5)", "Wbudowany (v1.3.5)"));
  if (found) lines << QStringLiteral("Detected: ") + QFileInfo(detection.sketch).fileName();
  if (detection.status == OverrideStatus::kMultipleIno) {
    lines << pick(lang, "Override invalid — using bundled firmware",
                  "Override niepoprawny — używam firmware wbudowanego");
  }
  return lines.join(QLatin1Char('\n'));
}

FirmwareWindow::FirmwareWindow(QWidget* parent, const QString& lang, const FirmwarePaths& paths,
                               const Translate& translate, Services services)
    : QDialog(parent),
      polish_(lang == QLatin1String("pl")),
      paths_(paths),
      services_(std::move(services)) {
  if (!services_.prompter) {
    auto prompter = std::make_unique<QtPrompter>();
    prompter->set_parent(this);
    services_.prompter = prompter.get();
    own_prompter_ = std::move(prompter);
  }
  if (!services_.open_folder) services_.open_folder = open_in_file_manager;
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowModality(Qt::ApplicationModal);
  setObjectName(QStringLiteral("firmware_window"));
  setWindowTitle(text("SMC3 Firmware (INO)", "Firmware SMC3 (INO)"));
  build(translate);
  // As wide as it always was and as tall as its contents: no empty band above the Close button.
  resize(760, heightForWidth(760) > 0 ? heightForWidth(760) : sizeHint().height());
}

FirmwareWindow::~FirmwareWindow() = default;

QString FirmwareWindow::text(const char* en, const char* pl) const {
  return QString::fromUtf8(polish_ ? pl : en);
}

QString FirmwareWindow::info_text() const {
  return info_ ? info_->text() : QString();
}

void FirmwareWindow::build(const Translate& translate) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->setSpacing(10);

  info_ = new QLabel(firmware_info_text(detect_override(paths_.override_folder),
                                        polish_ ? QStringLiteral("pl") : QStringLiteral("en")),
                     this);
  info_->setObjectName(QStringLiteral("firmware_info"));
  info_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  info_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(info_);

  auto* row = new QHBoxLayout();
  row->setSpacing(8);
  const std::pair<QString, void (FirmwareWindow::*)()> buttons[] = {
      {text("Open SMC3 folder", "Otwórz folder SMC3"), &FirmwareWindow::open_override_folder},
      {text("Export bundled to ./SMC3/", "Eksportuj wbudowane do ./SMC3/"),
       &FirmwareWindow::export_bundled},
      {text("Download bundled ZIP", "Pobierz wbudowany ZIP"), &FirmwareWindow::download_bundled},
  };
  for (const auto& [caption, action] : buttons) {
    auto* button = new QPushButton(caption, this);
    connect(button, &QPushButton::clicked, this, action);
    row->addWidget(button);
  }
  row->addStretch(1);
  layout->addLayout(row);

  auto* notice = muted_label(text("Firmware is distributed as-is. You are responsible for "
                                  "compatibility and flashing.",
                                  "Firmware jest dostarczany „as-is”. Użytkownik odpowiada za "
                                  "kompatybilność i wgranie."),
                             this);
  notice->setObjectName(QStringLiteral("firmware_notice"));
  notice->setWordWrap(true);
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
  QDir().mkpath(paths_.override_folder);
  const ExtractResult result = extract_zip_safely(paths_.archive, paths_.override_folder);
  if (result.ok) {
    services_.prompter->information(windowTitle(),
                                    text("Exported to ./SMC3/", "Wyeksportowano do ./SMC3/"));
  } else {
    services_.prompter->warning(windowTitle(), text("Export failed: {e}", "Eksport nieudany: {e}")
                                                   .replace(QLatin1String("{e}"), result.error));
  }
}

void FirmwareWindow::download_bundled() {
  if (!QFileInfo(paths_.archive).isFile()) {
    services_.prompter->warning(windowTitle(),
                                text("Bundled ZIP not found.", "Nie znaleziono wbudowanego ZIP."));
    return;
  }
  const QString proposed = QDir::current().filePath(QLatin1String(kFirmwareArchiveName));
  const QString chosen = services_.prompter->save_file_name(
      text("Download SMC3 firmware ZIP", "Pobierz firmware SMC3 (ZIP)"), proposed,
      QStringLiteral("ZIP files (*.zip);;All files (*.*)"));
  if (chosen.isEmpty()) return;
  const QString error =
      copy_file_bytes(paths_.archive, with_default_extension(chosen, QStringLiteral(".zip")));
  if (error.isEmpty()) {
    services_.prompter->information(windowTitle(), text("Saved.", "Zapisano."));
  } else {
    services_.prompter->warning(
        windowTitle(),
        text("Save failed: {e}", "Zapis nieudany: {e}").replace(QLatin1String("{e}"), error));
  }
}

FirmwareWindow* FirmwareWindow::open(QWidget* parent, const QString& lang,
                                     const Translate& translate) {
  try {
    auto* window = new FirmwareWindow(parent, lang, firmware_paths(), translate);
    window->show();
    return window;
  } catch (...) {
    log_caught(lcApp(), "opening the firmware window");
    return nullptr;  // the window is abandoned; a throwing constructor has freed it
  }
}

}  // namespace velmarin
