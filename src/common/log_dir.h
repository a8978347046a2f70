#pragma once

#include <QString>

namespace velmarin {

// Where the raw frame, apply-safe and tick logs go. At start-up `init_log_dir` creates `logs` in
// the working directory; when that fails the working directory itself takes its place. Tests point
// it elsewhere with `set_log_dir`. Thread-safe.
QString log_dir();
void set_log_dir(const QString& dir);

// Creates `<base>/logs` (base defaults to the working directory) and makes it the log directory;
// falls back to the base itself when the folder cannot be created. Returns the directory chosen.
QString init_log_dir(const QString& base = QString());

// Where read-back logs go: always `logs` in the working directory (created on demand, no
// fallback). Tests point it elsewhere.
QString readback_log_dir();
void set_readback_log_dir(const QString& dir);

// Path of `file_name` inside the log directory.
QString log_path(const QString& file_name);

// The platform's line end, used by every text log.
inline constexpr const char* kLineEnd =
#ifdef _WIN32
    "\r\n";
#else
    "\n";
#endif

}  // namespace velmarin
