// Whether a step test may start, where its targets lie, and what it leaves in the logs.
#include <gtest/gtest.h>

#include <QFile>
#include <cmath>

#include "board/step_test/step_run.h"
#include "board/step_test/step_test_log.h"
#include "support/full_disk.h"
#include "support/temp_logs.h"

namespace velmarin {
namespace {

// Facts under which plan_step() accepts a default StepTestConfig; flags such as running and
// cut_out keep their defaults. The tests change single fields of this set, so a new precondition
// in plan_step() needs its passing value here, or the accepted cases fail.
StepTestFacts ready() {
  StepTestFacts f;
  f.connected = true;
  f.has_baseline = true;
  f.manual = true;
  f.feedback = 512;
  f.clip = 80;
  f.lim = 40;
  return f;
}

// One way to break ready(). The spoil member is a plain function pointer, so the lambdas given for
// it must capture nothing; key is the refusal expected in return.
struct RefusalCase {
  const char* name;
  void (*spoil)(StepTestFacts&);
  const char* key;
};

TEST(StepPlan, EachPreconditionRefusesWithItsOwnReason) {
  const RefusalCase cases[] = {
      {"running", [](StepTestFacts& f) { f.running = true; }, "step_refuse_running"},
      {"disconnected", [](StepTestFacts& f) { f.connected = false; }, "step_refuse_not_connected"},
      {"no baseline", [](StepTestFacts& f) { f.has_baseline = false; }, "step_refuse_baseline"},
      {"no clip in baseline", [](StepTestFacts& f) { f.clip.reset(); }, "step_refuse_baseline"},
      {"pending edit", [](StepTestFacts& f) { f.pending_edit = true; }, "step_refuse_pending"},
      {"read-back", [](StepTestFacts& f) { f.readback_busy = true; }, "step_refuse_pending"},
      {"cut out", [](StepTestFacts& f) { f.cut_out = true; }, "step_refuse_cut_out"},
      {"monitor", [](StepTestFacts& f) { f.manual = false; }, "step_refuse_manual"},
      {"no position", [](StepTestFacts& f) { f.feedback.reset(); }, "step_refuse_no_feedback"},
      {"past the clip", [](StepTestFacts& f) { f.feedback = 900; }, "step_refuse_window"},
  };
  for (const RefusalCase& c : cases) {
    // Fresh facts for each row keep the spoiled fields from adding up, so a refusal can come from
    // that row's change alone.
    StepTestFacts f = ready();
    c.spoil(f);
    EXPECT_EQ(plan_step(StepTestConfig{}, f).refusal, QLatin1String(c.key)) << c.name;
  }
  // The unspoiled facts must pass, or the refusals above would prove nothing about the field that
  // was changed.
  EXPECT_TRUE(plan_step(StepTestConfig{}, ready()).ok());
}

TEST(StepPlan, TheEndPointMustLieInsideTheTighterOfClipAndLimitWindows) {
  struct Case {
    int clip, lim, feedback, step;
    bool up;
    bool ok;
  };
  // The lower bound is the larger of clip and lim + 20, and the upper one is 1023 minus it. Clip
  // 80 against 40 + 20 = 60 gives 80 to 943: from 843 a step of 100 ends on 943 and passes, from
  // 844 it ends on 944 and is refused. With lim 100 the bound is 120, so 219 - 100 = 119 falls
  // just outside.
  const Case cases[] = {
      // clip 80 binds: [80, 943]
      {80, 40, 843, 100, true, true},
      {80, 40, 844, 100, true, false},
      {80, 40, 180, 100, false, true},
      {80, 40, 179, 100, false, false},
      // limits + 20 bind: [120, 903]
      {60, 100, 803, 100, true, true},
      {60, 100, 804, 100, true, false},
      {60, 100, 219, 100, false, false},
  };
  for (const Case& c : cases) {
    StepTestFacts f = ready();
    f.clip = c.clip;
    f.lim = c.lim;
    f.feedback = c.feedback;
    StepTestConfig cfg;
    cfg.step = c.step;
    cfg.up = c.up;
    const StepPlan p = plan_step(cfg, f);
    EXPECT_EQ(p.ok(), c.ok) << c.clip << ' ' << c.lim << ' ' << c.feedback << ' ' << c.up;
    if (p.ok()) {
      EXPECT_EQ(p.start, c.feedback);
      EXPECT_EQ(p.end, c.feedback + (c.up ? c.step : -c.step));
    }
  }
}

// Builds a run of 800 samples 5 ms apart, out to 612 and back to 512 from 2.0 s on. The number
// also becomes the seconds of the start time, so it must stay within 0 to 59.
StepRun finished_run(int number) {
  StepRun r;
  r.number = number;
  r.started = QDateTime(QDate(2026, 3, 1), QTime(10, 0, number));
  r.params.set(QStringLiteral("kp1"), QStringLiteral("400"));
  r.params.set(QStringLiteral("pwmmax1"), QStringLiteral("255"));
  r.params.set(QStringLiteral("dead1"), QStringLiteral("2"));
  r.start = 512;
  r.end = 612;
  r.back_at = 2.0;
  for (int i = 0; i < 800; ++i) {
    const double t = i * 0.005;
    const bool out = t < 2.0;
    // The distance to the target decays with a time constant of 0.15 s, and the clock restarts at
    // 2.0 s for the way back. At t = 0, e is 1 and the position is 612 - 100 = 512; just before
    // 2.0 s it is within one count of 612.
    const double e = std::exp(-(out ? t : t - 2.0) / 0.15);
    r.samples.push_back({t, out ? 612 : 512, int(out ? 612 - 100 * e : 512 + 100 * e), 60});
  }
  compute_step_metrics(r);
  return r;
}

QByteArray read_all(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(StepTestLog, OneRowPerEdgeUnderOneHeaderAndTheSamplesBeside) {
  test::TempLogs logs;
  const StepRun a = finished_run(1);
  ASSERT_TRUE(a.back.has_value());
  ASSERT_TRUE(a.out.settling_s.has_value());
  const StepTestLogResult first = write_step_test_log(QStringLiteral("Board 2"), a);
  ASSERT_TRUE(first.ok);
  ASSERT_TRUE(write_step_test_log(QStringLiteral("Board 2"), finished_run(2)).ok);

  const QList<QByteArray> lines = read_all(logs.file("steptest_Board_2.csv")).trimmed().split('\n');
  ASSERT_EQ(lines.size(), 5) << "header once, two edges per run";
  // The split removed the line break that the header text ends with, so it is put back before
  // comparing.
  EXPECT_EQ(lines[0] + '\n', step_test_log_header());
  EXPECT_TRUE(lines[1].contains(",step,512,612,") && lines[1].contains(",400,"));
  EXPECT_TRUE(lines[2].contains(",back,612,512,"));
  EXPECT_TRUE(lines[1].endsWith(first.samples_file.toUtf8()));
  const QList<QByteArray> samples = read_all(logs.file(first.samples_file)).trimmed().split('\n');
  // One header line and the 800 samples of finished_run(); index 1 is therefore the sample at t =
  // 0.
  ASSERT_EQ(samples.size(), 801);
  EXPECT_EQ(samples[1], "0.0000,612,512,60");
}

#ifndef _WIN32
TEST(StepTestLog, AFullDiskKeepsWhatTheSummaryHeld) {
  test::TempLogs logs;
  ASSERT_TRUE(write_step_test_log(QStringLiteral("Board 1"), finished_run(1)).ok);
  const QByteArray before = read_all(logs.file("steptest_Board_1.csv"));
  {
    test::FileSizeLimit limit(before.size() + 40);  // room for part of a row only
    ASSERT_TRUE(limit.ok());
    EXPECT_FALSE(write_step_test_log(QStringLiteral("Board 1"), finished_run(2)).ok);
  }
  EXPECT_EQ(read_all(logs.file("steptest_Board_1.csv")).left(before.size()), before);
  ASSERT_TRUE(write_step_test_log(QStringLiteral("Board 1"), finished_run(3)).ok);
  const QByteArray after = read_all(logs.file("steptest_Board_1.csv"));
  // A whole row has 26 commas. A piece left by the failed write would stand as a short line or run
  // into the row of run 3, and either would change the count. The header and comment lines are let
  // through by how they begin.
  for (const QByteArray& line : after.trimmed().split('\n')) {
    EXPECT_TRUE(line.startsWith('#') || line.startsWith("time") || line.count(',') == 26)
        << line.constData();
  }
}
#endif

}  // namespace
}  // namespace velmarin
