#pragma once

#include <QString>

namespace velmarin {

// The firmware archive kept among the program's data files, and the folder where the user may put
// a firmware sketch of their own (the "override"). The program never interprets the archive.
inline constexpr char kFirmwareArchiveName[] = "SMC3Velmarin_v1.3.5.zip";
inline constexpr char kOverrideFolderName[] = "SMC3";

enum class OverrideStatus {
  kMissing,      // no override folder
  kOk,           // a sketch was found
  kNoIno,        // the folder holds no file ending in ".ino"
  kMultipleIno,  // several sketches, none named SMC3.ino
};

struct OverrideDetection {
  OverrideStatus status = OverrideStatus::kMissing;
  QString sketch;  // absolute path of the sketch for kOk, else empty
};

// Looks into `folder`: SMC3.ino wins; otherwise exactly one *.ino file is taken.
OverrideDetection detect_override(const QString& folder);

struct FirmwarePaths {
  QString override_folder;
  QString archive;
};

// Where the running program keeps both. The override folder lies beside the program in a build
// tree or a portable folder. An installed program's folder (/usr/bin) is no place for user files,
// so an installed program keeps it in the user's data folder (~/.local/share/velmarin/SMC3).
FirmwarePaths firmware_paths();

// Copies `source` byte for byte to `target`, replacing it. Empty on success, else the reason.
QString copy_file_bytes(const QString& source, const QString& target);

// `path` with `extension` (".zip") appended when its file name has no extension of its own, as
// a save dialog that proposes a default extension does.
QString with_default_extension(const QString& path, const QString& extension);

}  // namespace velmarin
