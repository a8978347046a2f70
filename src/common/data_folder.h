#pragma once

#include <QString>

namespace velmarin {

// Where the program's own installed files (logo images, firmware archive) lie. Everything is found
// relative to the running executable, so a build tree, an installed prefix and a relocated copy
// of that prefix all work without configuration:
//   <exe dir>/data               build tree, or a portable folder
//   <exe dir>/../share/velmarin  installed by `cmake --install` or the .deb
inline constexpr char kBuildTreeDataDir[] = "data";
inline constexpr char kInstalledDataDir[] = "../share/velmarin";

enum class DataLayout {
  kBesideProgram,  // <exe dir>/data
  kInstalled,      // <exe dir>/../share/velmarin
  kNotFound,
};

struct DataFolder {
  QString path;  // absolute and clean; empty when not found
  DataLayout layout = DataLayout::kNotFound;
};

// The data folder for a program whose executable lies in `exe_dir`.
DataFolder find_data_folder(const QString& exe_dir);

// The folder that holds the running executable (absolute, links resolved); the working directory
// when there is no application object or the folder cannot be told.
QString program_root_folder();

// The running program's data folder; the working directory (layout kNotFound) when none exists.
DataFolder program_data_folder();

}  // namespace velmarin
