#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "common/log_dir.h"

#include "board/board_controller.h"

namespace velmarin {
namespace {

// What runs after every burst of typing: validate all values and evaluate the apply state.
void BM_CollectAndEvaluate(benchmark::State& state) {
  int argc = 1;
  char name[] = "bench";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  set_log_dir(dir.path());
  qputenv("VELMARIN_PORT_DIR", dir.path().toUtf8());  // no board: the worker keeps retrying
  BoardController board("Board 1");
  board.var_mode.set("Manual");
  board.var_com_num.set("250");
  board.connect();  // a worker makes the evaluation walk every rule
  board.changes().set_baseline(collect_params(board.params()).params);  // as a read-back would
  board.params().v_kp1.set("120");
  board.params().v_pwmrev2.set("7");
  board.params().v_pwmmax2.set("200");
  for (auto _ : state) {
    const Collected c = collect_params(board.params());
    benchmark::DoNotOptimize(c.errors.size());
    board.apply().eval_apply_state();
  }
  if (board.apply().state() != ApplyState::READY_RISKY) state.SkipWithError("unexpected state");
  board.disconnect();
}
BENCHMARK(BM_CollectAndEvaluate);

}  // namespace
}  // namespace velmarin

BENCHMARK_MAIN();
