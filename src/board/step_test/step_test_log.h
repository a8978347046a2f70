#pragma once

#include <QString>

#include "board/step_test/step_run.h"

namespace velmarin {

// The step-test logs of one board in the log folder: `steptest_Board_<n>.csv`, one row per edge
// of every run (header once), and for each run its raw samples in
// `steptest_Board_<n>_<time>.csv`. Rows land whole or not at all, so a full disk never damages
// what the files already hold. UI thread.
struct StepTestLogResult {
  bool ok = true;
  QString samples_file;  // the file name of the run's samples
};
StepTestLogResult write_step_test_log(const QString& board_name, const StepRun& run);

// The summary file's path, and its header line.
QString step_test_log_path(const QString& board_name);
QByteArray step_test_log_header();

}  // namespace velmarin
