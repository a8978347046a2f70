#pragma once

#include <QTextStream>

namespace velmarin {

class App;

// `velmarin --check-install`: builds the main window and the firmware window as a user would see
// them, reports on `out` where the program found its data folder, its logo, its firmware archive
// and its help texts, and returns the process exit code: 0 when everything was found. Lets a
// packager check an installed or relocated program without a display.
int run_install_check(App& window, QTextStream& out);

}  // namespace velmarin
