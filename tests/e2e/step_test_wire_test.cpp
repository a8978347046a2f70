// The step test against a simulated board: what reaches the wire in a run and in every kind of
// abort, the polling it borrows and gives back, what it refuses to start, and the Kp sweep's
// restore. No test asserts a figure of the simulated motor: only that the figures exist.
#include <gtest/gtest.h>

#include <QFile>

#include "board/params/wire.h"
#include "board/step_test/step_test_session.h"
#include "i18n/strings.h"
#include "support/motion_wire.h"
#include "support/sim_board.h"

namespace velmarin {
namespace {

using test::SimBoard;
using test::UiTicker;
using test::word;

// A simulated board read back, in Manual, its motors where the board reports them.
struct StepBoard {
  explicit StepBoard(int com, const QStringList& sim_args = {}) : com(com), b(com, sim_args) {}

  ::testing::AssertionResult ready() {
    if (!b.sim_ok()) return ::testing::AssertionFailure() << b.sim_error().toStdString();
    ticker = std::make_unique<UiTicker>(*b.board);
    if (!b.connect_and_read_back()) return ::testing::AssertionFailure() << "no read-back";
    // Manual is chosen only after the read-back, because connecting in Manual does not start one.
    // As elsewhere in this file, a mode set on a connected board is followed by on_mode_changed.
    b.board->var_mode.set("Manual");
    b.board->modes().on_mode_changed(false);
    if (!test::wait_until([&] { return b.board->feedback_reported(1); }))
      return ::testing::AssertionFailure() << "no position";
    test::pump_for(200);
    return ::testing::AssertionSuccess();
  }
  StepTestSession& session() { return b.board->step_test(); }
  // n is the total number of runs the session has recorded, not the number since the last call.
  // Aborted runs are recorded too and end the wait just the same.
  bool run_finished(std::size_t n = 1, int ms = 20000) {
    return test::wait_until([&] { return session().runs().size() >= n; }, ms);
  }
  // The motor's target frames the board received after the first `from` commands.
  std::vector<int> targets_after(std::size_t from) {
    std::vector<int> out;
    for (const Frame& f : b.new_commands_after_sync(from)) {
      // A fatal ASSERT cannot be used in a function that returns a value, so a foreign frame is
      // reported here and its word still goes into the list, where the caller's comparison fails
      // as well.
      EXPECT_TRUE(f.id == 'A') << "only motor 1's targets, got " << char(f.id);
      out.push_back(word(f));
    }
    return out;
  }

  int com;
  SimBoard b;
  // Declared after the board and so destroyed before it, since the ticker works on a reference to
  // that board.
  std::unique_ptr<UiTicker> ticker;
};

// A run borrows the worker's poll list and its rate, so both have to be back: the telemetry ids,
// and a period of 1/30 s.
void expect_polling_given_back(SerialBoardWorker& w) {
  EXPECT_EQ(w.poll_cmds(), SerialBoardWorker::telemetry_poll_cmds());
  EXPECT_NEAR(1.0 / w.poll_period_s(), 30.0, 1e-6);
}

TEST(StepTestWire, ARunSendsTheStepAndTheReturnOnlyAndGivesThePollingBack) {
  StepBoard s(171);
  ASSERT_TRUE(s.ready());
  auto worker = s.b.board->worker();
  // Counted after a sync and before the run, so that targets_after(from) sees only what the run
  // itself put on the wire.
  const std::size_t from = s.b.commands_after_sync().size();
  const int start = s.b.board->m1.feedback.load();

  // run() returns an empty text when it has started and the reason when it refuses. Polling and
  // the slider lock are already switched when it returns, which is why they are checked without a
  // wait.
  ASSERT_TRUE(s.session().run(StepTestConfig{}).isEmpty()) << s.b.prompter.asked.size();
  EXPECT_EQ(worker->poll_cmds(),
            (std::vector<QByteArray>{wire::read_request('A'), wire::read_request('a')}));
  EXPECT_NEAR(1.0 / worker->poll_period_s(), 200.0, 1e-6);
  EXPECT_EQ(s.b.board->mode_settings().var_manual_locked.get(), 1);
  ASSERT_TRUE(s.run_finished());

  const StepRun& run = s.session().runs().front();
  EXPECT_FALSE(run.aborted()) << step_abort_key(run.abort).toStdString();
  // The default step goes 100 up from the reported position and back: a start of 500 gives the
  // targets 600 and 500.
  EXPECT_EQ(s.targets_after(from), (std::vector<int>{start + 100, start}));
  expect_polling_given_back(*worker);
  EXPECT_EQ(s.b.board->mode_settings().var_manual_t1.get(), start) << "the slider holds the return";
  EXPECT_EQ(s.b.board->mode_settings().var_manual_locked.get(), 0);
  // The slider already holds the return target, so unlocking it leaves Manual with nothing new to
  // send. The pause gives a stray third target time to appear.
  test::pump_for(400);
  EXPECT_EQ(s.targets_after(from).size(), 2u) << "handing back sends nothing";

  // At the usual 30 Hz, 200 samples would take more than 6.6 s.
  EXPECT_GT(run.samples.size(), 200u) << "polled far faster than 30 Hz";
  ASSERT_TRUE(run.back.has_value());
  EXPECT_TRUE(run.out.rise_s && run.out.overshoot_pct && run.out.peak_pwm);
  EXPECT_EQ(run.param(QStringLiteral("kp")), 400);
  // A figure that could not be determined prints as -1. This output is for reading only, and no
  // assertion depends on it.
  const auto metrics = [](const StepMetrics& m) {
    return QStringLiteral("rise %1 dead %2 overshoot %3 pct settling %4 steady %5 peak %6 sat %7")
        .arg(m.rise_s.value_or(-1))
        .arg(m.dead_s.value_or(-1))
        .arg(m.overshoot_pct.value_or(-1))
        .arg(m.settling_s.value_or(-1))
        .arg(m.steady_error.value_or(-1))
        .arg(m.peak_pwm.value_or(-1))
        .arg(m.saturation.value_or(-1))
        .toStdString();
  };
  std::printf("step: %s\nback: %s\nsamples: %zu\n", metrics(run.out).c_str(),
              metrics(*run.back).c_str(), run.samples.size());

  QFile log(s.b.logs.file("steptest_Board_1.csv"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  // trimmed() drops the final newline, which split() would otherwise count as a fourth, empty
  // line.
  EXPECT_EQ(log.readAll().trimmed().split('\n').size(), 3) << "header, step, back";
}

struct AbortCase {
  const char* name;
  StepAbort want;
  std::function<void(StepBoard&)> provoke;
  // Whether the target that holds the motor can still reach the board. It is false only for the
  // unplugged link, where the run must record no hold target either.
  bool hold_sent;
};

TEST(StepTestWire, EveryAbortHoldsTheMotorAndGivesThePollingBack) {
  const AbortCase cases[] = {
      {"stop", StepAbort::kStop, [](StepBoard& s) { s.session().stop(); }, true},
      {"window closed", StepAbort::kClosed,
       [](StepBoard& s) { s.session().stop(StepAbort::kClosed); }, true},
      {"mode", StepAbort::kMode,
       [](StepBoard& s) {
         s.b.board->var_mode.set("Monitor");
         s.b.board->modes().on_mode_changed(false);
       },
       true},
      {"cut out", StepAbort::kCutOut,
       [](StepBoard& s) { EXPECT_EQ(s.b.sim().set(s.com, "enabled", 0), 0); }, true},
      {"runaway", StepAbort::kRunaway,
       [](StepBoard& s) { EXPECT_EQ(s.b.sim().set(s.com, "pos1", 400), 400); }, true},
      {"unplug", StepAbort::kLink, [](StepBoard& s) { EXPECT_TRUE(s.b.sim().unplug(s.com)); },
       false},
      // The hold leaves before the worker stops; the worker gets its list back all the same.
      {"disconnect", StepAbort::kLink, [](StepBoard& s) { s.b.board->disconnect(); }, true},
  };
  // Each case gets a fresh board on its own port, 172 to 178 for the seven cases, so the first
  // recorded run is the one that case aborted.
  int com = 172;
  for (const AbortCase& c : cases) {
    SCOPED_TRACE(c.name);
    StepBoard s(com++);
    ASSERT_TRUE(s.ready());
    // Holding the shared pointer keeps the worker alive past the disconnect case, so its poll list
    // can still be examined afterwards.
    auto worker = s.b.board->worker();
    const std::size_t from = s.b.commands_after_sync().size();
    const int start = s.b.board->m1.feedback.load();
    StepTestConfig cfg;
    // The hold of 5 s is longer than the 4 s allowed for the run to finish below, so a run that
    // ignored the abort and went on to its normal end would fail.
    cfg.hold_s = 5.0;
    ASSERT_TRUE(s.session().run(cfg).isEmpty());
    // At 200 polls a second, 40 samples take about 0.2 s, so the abort comes early in the hold and
    // after the step has gone out.
    ASSERT_TRUE(test::wait_until([&] { return s.session().live().current().samples.size() > 40; }));
    c.provoke(s);
    ASSERT_TRUE(s.run_finished(1, 4000)) << "aborted at once, not at the end of the hold";

    const StepRun& run = s.session().runs().front();
    EXPECT_EQ(run.abort, c.want) << step_abort_key(run.abort).toStdString();
    EXPECT_EQ(run.hold_target.has_value(), c.hold_sent);
    expect_polling_given_back(*worker);
    EXPECT_EQ(s.b.board->mode_settings().var_manual_locked.get(), 0);
    if (!c.hold_sent) continue;  // nothing reaches an unplugged board
    // The hold target depends on where the motor was when the abort came, so it is taken from the
    // run record and compared with what the board received.
    std::vector<int> want{start + 100, *run.hold_target};
    ASSERT_TRUE(s.b.wait_commands(from + want.size()));
    EXPECT_EQ(s.targets_after(from), want);
    test::pump_for(400);
    EXPECT_EQ(s.targets_after(from), want) << "no further target";
  }
}

TEST(StepTestWire, EachPreconditionRefusesAndSendsNothing) {
  const int com = 185;
  SimBoard b(com, {}, QStringLiteral("Manual"));
  ASSERT_TRUE(b.sim_ok()) << b.sim_error();
  UiTicker ticker(*b.board);
  StepTestSession& session = b.board->step_test();
  // Returns the refusal text for the caller to compare; key only labels the failures here. Each
  // block below removes the previous obstacle and sets up the next, so their order matters.
  auto refused = [&](const char* key, StepTestConfig cfg = {}) {
    const std::size_t warnings = b.prompter.asked.size();
    const QString text = session.run(cfg);
    EXPECT_FALSE(text.isEmpty()) << key;
    EXPECT_EQ(b.prompter.asked.size(), warnings + 1) << key << ": the user is told";
    EXPECT_FALSE(session.live().running()) << key;
    return text;
  };
  auto fill_motor = [&](const char* key) {
    return fill(b.board->translate(QLatin1String(key)), {{"motor", "1"}});
  };

  EXPECT_EQ(refused("step_refuse_not_connected"), b.board->translate("step_refuse_not_connected"));
  b.board->connect();  // in Manual no read-back starts by itself
  ASSERT_TRUE(test::wait_until([&] { return b.board->feedback_reported(1); }));
  EXPECT_EQ(refused("step_refuse_baseline"), b.board->translate("step_refuse_baseline"));
  b.board->readback().start();
  ASSERT_TRUE(test::wait_until(
      [&] { return b.board->changes().has_baseline() && !b.board->readback_active(); }));

  b.f().v_kp1.set("401");
  EXPECT_EQ(refused("step_refuse_pending"), b.board->translate("step_refuse_pending"));
  b.f().v_kp1.set("400");

  ASSERT_EQ(b.sim().set(com, "target1", 880), 880);
  // Target and position are moved together so that the simulated motor has no reason to leave 880.
  // The wait that follows is needed because the position counts only once the board has reported
  // it.
  ASSERT_EQ(b.sim().set(com, "pos1", 880), 880);
  ASSERT_TRUE(test::wait_until([&] { return b.board->m1.feedback.load() == 880; }));
  // The upward step would end at 880 + 100 = 980, beyond the upper limit of 943.
  const QString window = refused("step_refuse_window");
  EXPECT_TRUE(window.contains("980") && window.contains("80..943")) << window.toStdString();
  StepTestConfig down;
  // Downwards the step ends at 780, inside the window, so the last refusal can only be due to the
  // cut-out.
  down.up = false;
  ASSERT_TRUE(session.live().facts(1).manual);

  b.board->var_mode.set("Monitor");
  b.board->modes().on_mode_changed(false);
  EXPECT_EQ(refused("step_refuse_manual"), b.board->translate("step_refuse_manual"));
  test::pump_for(100);  // the loop sees Monitor: coming back to Manual starts from the sliders
  b.board->var_mode.set("Manual");
  b.board->modes().on_mode_changed(false);
  ASSERT_EQ(b.sim().set(com, "enabled", 0), 0);
  ASSERT_TRUE(test::wait_until([&] { return b.board->m1.cut_out.load(); }));
  EXPECT_EQ(refused("step_refuse_cut_out", down), fill_motor("step_refuse_cut_out"));

  // This covers everything since the connect, so the mode changes and the edit of kp1 must have
  // sent nothing either.
  for (const Frame& f : b.commands_after_sync())
    ADD_FAILURE() << "a refused run sends nothing, got " << char(f.id) << ' ' << word(f);
  EXPECT_EQ(b.board->worker()->poll_cmds(), SerialBoardWorker::telemetry_poll_cmds());
  EXPECT_TRUE(session.runs().empty());
}

// Asks the simulator for its own value, so neither the editor nor the baseline can hide a Kp that
// was not restored.
int board_kp1(StepBoard& s) {
  return s.b.sim().param(s.com, "kp1");
}

TEST(StepTestWire, TheKpSweepRestoresTheOriginalAfterSuccessAndAfterAnAbort) {
  StepBoard s(186);
  ASSERT_TRUE(s.ready());
  ASSERT_EQ(board_kp1(s), 400);
  QStringList done;
  QObject::connect(&s.session(), &StepTestSession::sweep_finished,
                   [&done](const QString& text) { done << text; });
  StepTestConfig cfg;
  cfg.hold_s = 0.5;

  // One yes is queued for each sweep, and it has to be queued again before the second.
  s.b.prompter.answers = {true};
  ASSERT_TRUE(s.session().sweep(cfg, {300, 600}).isEmpty());
  ASSERT_TRUE(test::wait_until([&] { return done.size() == 1; }, 30000));
  EXPECT_EQ(done.at(0), fill(s.b.board->translate("step_sweep_done"), {{"kp", "400"}}));
  ASSERT_EQ(s.session().runs().size(), 2u);
  EXPECT_EQ(s.session().runs()[0].sweep_kp, 300);
  EXPECT_EQ(s.session().runs()[0].param(QStringLiteral("kp")), 300) << "recorded as in effect";
  EXPECT_EQ(s.session().runs()[1].param(QStringLiteral("kp")), 600);
  EXPECT_EQ(board_kp1(s), 400);
  EXPECT_EQ(s.b.board->changes().baseline()->value("kp1"), "400") << "read back";

  // Aborted in its first run: the original comes back all the same.
  s.b.prompter.answers = {true};
  ASSERT_TRUE(s.session().sweep(cfg, {250, 500, 700}).isEmpty());
  // sweep() returns before its first run is live, so the stop has to wait for the run it is meant
  // to abort.
  ASSERT_TRUE(test::wait_until([&] { return s.session().live().running(); }, 10000));
  s.session().stop();
  ASSERT_TRUE(test::wait_until([&] { return done.size() == 2; }, 15000));
  EXPECT_EQ(done.at(1), fill(s.b.board->translate("step_sweep_aborted_restored"), {{"kp", "400"}}));
  // Two runs from the first sweep and the aborted one make three, so the values 500 and 700 were
  // never tried.
  EXPECT_EQ(s.session().runs().size(), 3u);
  EXPECT_TRUE(s.session().runs()[2].aborted());
  EXPECT_EQ(board_kp1(s), 400);

  // A save goes out as the frame s, a, v. The Kp frames of the sweeps are expected here, so only
  // the id of a save is ruled out.
  for (const Frame& f : s.b.commands_after_sync()) {
    EXPECT_NE(f.id, 's') << "nothing is saved to EEPROM";
  }
}

}  // namespace
}  // namespace velmarin
