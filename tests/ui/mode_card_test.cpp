// The Mode card in a running main window: the selector, the frames it shows, and a language
// switch that keeps the generator running.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include "app/app.h"
#include "link/raw_frame_log.h"
#include "support/app_fixture.h"
#include "support/boardsim_process.h"
#include "support/qt_wait.h"
#include "support/scripted_prompter.h"
#include "support/temp_logs.h"
#include "support/udp_config_home.h"
#include "ui/board_panel.h"
#include "ui/mode_card.h"

namespace velmarin {
namespace {

class ModeCardTest : public test::AppFixture {
 protected:
  ModeCardTest() : AppFixture(200) {}
  void TearDown() override {
    AppFixture::TearDown();
    sim_.reset();
  }
  BoardPanel& panel() { return *app_->panel(0); }
  BoardController& board() { return panel().board(); }
  ModeCard& card() { return *panel().mode_card(); }
  void pick(int index) {
    card().combo()->setCurrentIndex(index);
    emit card().combo()->activated(index);
  }
  // Connects board 1 to a simulated board and waits for its read-back and first positions.
  void connect_sim() {
    sim_ = std::make_unique<test::BoardSimProcess>(QStringList{"--com", "211"});
    ASSERT_TRUE(sim_->ok()) << sim_->error().toStdString();
    board().var_com_num.set("211");
    board().connect();
    ASSERT_TRUE(test::wait_until([&] {
      return board().feedback_reported(1) && board().feedback_reported(2) &&
             !board().readback_active();
    }));
  }
  // Target frames for motor 1 that the worker queued, from the raw frame log.
  int queued_a() const {
    QFile f(logs_.file(RawFrameLog::file_name_for("Board 1")));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    int n = 0;
    for (const QByteArray& line : f.readAll().split('\n'))
      n += line.split(',').value(1) == "TXQ" && line.split(',').value(2) == "A";
    return n;
  }

  std::unique_ptr<test::BoardSimProcess> sim_;
};

TEST_F(ModeCardTest, SelectorShowsTheFrameAndDescriptionOfEachMode) {
  QStringList entries;
  for (int i = 0; i < card().combo()->count(); ++i) entries << card().combo()->itemText(i);
  EXPECT_EQ(entries, (QStringList{"Monitor", "Manual", "Sine", "Triangle", "Square", "Motion",
                                  "UDP pass-through"}));
  EXPECT_EQ(card().description()->text(),
            "Monitor: telemetry only (no target is sent by this app).");
  EXPECT_FALSE(card().manual_frame()->isVisible());
  EXPECT_FALSE(card().generator_frame()->isVisible());

  pick(1);
  EXPECT_EQ(board().var_mode.get(), "Manual");
  EXPECT_TRUE(card().manual_frame()->isVisible());
  EXPECT_FALSE(card().generator_frame()->isVisible());
  card().manual_slider(1)->setValue(700);
  EXPECT_EQ(board().mode_settings().var_manual_t1.get(), 700);
  EXPECT_EQ(card().value_label(1)->text(), "700");
  EXPECT_EQ(card().feedback_label(2)->text(), "fb 512");
  board().modes().manual_center();
  EXPECT_EQ(card().manual_slider(1)->value(), 512);

  pick(5);
  EXPECT_TRUE(card().generator_frame()->isVisible());
  EXPECT_FALSE(card().manual_frame()->isVisible());
  EXPECT_EQ(card().description()->text(),
            "Motion: local simulator that generates varying target movements (sent to Arduino).");
  board().modes().stop_to_monitor();
  EXPECT_EQ(card().combo()->currentText(), "Monitor");
  EXPECT_FALSE(card().generator_frame()->isVisible());
}

// The generator frame is titled by the generator picked, and retitled by a language switch; its
// labels, and the names a screen reader gives the fields, follow the language too.
TEST_F(ModeCardTest, GeneratorFrameIsTitledByTheModeInBothLanguages) {
  struct Case {
    int index;
    const char* en;
    const char* pl;
  };
  const Case cases[] = {
      {2, "Sine target generator (A/B)", "Generator celu (A/B): sinus"},
      {3, "Triangle target generator (A/B)", "Generator celu (A/B): trójkąt"},
      {4, "Square target generator (A/B)", "Generator celu (A/B): prostokąt"},
      {5, "Motion target generator (A/B)", "Generator celu (A/B): ruch"},
  };
  auto* frame = qobject_cast<QGroupBox*>(card().generator_frame());
  ASSERT_NE(frame, nullptr);
  for (const Case& c : cases) {
    app_->set_language("en");
    pick(c.index);
    EXPECT_EQ(frame->title(), c.en);
    app_->set_language("pl");
    EXPECT_EQ(frame->title(), QString::fromUtf8(c.pl));
  }
  auto fields_named = [&](const QString& name) {
    QStringList found;
    for (QLabel* l : frame->findChildren<QLabel*>()) {
      if (l->text() == name) found << QStringLiteral("label");
    }
    for (QWidget* w : frame->findChildren<QWidget*>()) {
      if (!qobject_cast<QLabel*>(w) && w->accessibleName() == name)
        found << QStringLiteral("field");
    }
    return found;
  };
  EXPECT_EQ(fields_named(QString::fromUtf8("Amplituda S1")), (QStringList{"label", "field"}));
  app_->set_language("en");
  EXPECT_EQ(fields_named("Amp M1"), (QStringList{"label", "field"}));
  board().modes().stop_to_monitor();
}

TEST_F(ModeCardTest, LanguageSwitchesInSineKeepTheTargetsFlowing) {
  connect_sim();
  pick(2);  // Sine
  ASSERT_TRUE(test::wait_until([&] { return queued_a() >= 10; }));
  for (const char* lang : {"pl", "en", "pl"}) {
    app_->set_language(lang);
    const int before = queued_a();
    test::pump_for(300);  // several user-interface ticks in the new language
    EXPECT_GT(queued_a(), before + 3) << lang;
    EXPECT_EQ(board().motion_shared().copy_snapshot().mode_code, "sine") << lang;
  }
  EXPECT_EQ(card().combo()->currentText(), card().combo()->itemText(2));
  EXPECT_TRUE(card().generator_frame()->isVisible());
  EXPECT_EQ(card().description()->text(), board().translate("mode_sine_desc"));
}

// Connected in Sine: the card says the mode holds and offers Start; Start moves the motors and
// the hold line goes; Stop all (Escape) stops them where they stand and names the board.
TEST_F(ModeCardTest, HoldAfterConnectOffersStartAndEscapeStopsAll) {
  pick(2);  // Sine, picked before the connect
  connect_sim();
  ASSERT_TRUE(test::wait_until([&] { return card().hold_row()->isVisible(); }));
  EXPECT_EQ(card().start_button()->text(), "Start");
  test::pump_for(300);
  EXPECT_EQ(queued_a(), 0) << "nothing is sent while holding";
  card().start_button()->click();
  EXPECT_FALSE(card().hold_row()->isVisible());
  ASSERT_TRUE(test::wait_until([&] { return queued_a() >= 5; }));

  app_->set_language("pl");
  EXPECT_EQ(app_->stop_all_button()->text(), "Zatrzymaj wszystko");
  app_->set_language("en");
  QTest::keyClick(app_.get(), Qt::Key_Escape);
  EXPECT_EQ(board().modes().current_code(), "monitor");
  EXPECT_TRUE(app_->stop_all_status()->text().contains("Board 1"))
      << app_->stop_all_status()->text().toStdString();
  const int at_stop = queued_a();
  test::pump_for(300);
  EXPECT_EQ(queued_a(), at_stop) << "the hold target was the last one";
  QTest::keyClick(app_.get(), Qt::Key_Escape);
  EXPECT_EQ(app_->stop_all_status()->text(), "Stop all: no board was sending targets.");
}

TEST_F(ModeCardTest, UiTickCopiesTheSettings) {
  board().var_mode.set("Square");
  ASSERT_TRUE(test::wait_until(
      [&] { return board().motion_shared().copy_snapshot().mode_code == "square"; }, 2000));
  board().mode_settings().v_sine_amp1.set("77");
  ASSERT_TRUE(test::wait_until(
      [&] { return board().motion_shared().copy_snapshot().sine_amp1 == 77; }, 2000));
}

// In UDP mode the card shows what the shared input does; a port another program holds is named
// on screen, in the current language, and picking the mode again tries again.
TEST_F(ModeCardTest, UdpModeShowsTheInputsStatus) {
  QUdpSocket taker;
  ASSERT_TRUE(taker.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
  const quint16 port = taker.localPort();
  const test::UdpConfigHome config(QStringLiteral(R"({"port": %1})").arg(port).toUtf8());
  ASSERT_TRUE(config.ok());
  EXPECT_FALSE(card().udp_status()->isVisible());
  pick(6);
  EXPECT_TRUE(card().udp_status()->isVisible());
  auto shows = [&](const QString& text) {
    return test::wait_until([&] { return card().udp_status()->text().contains(text); }, 5000);
  };
  EXPECT_TRUE(shows(QStringLiteral("UDP port %1 is in use by another program").arg(port)))
      << card().udp_status()->text().toStdString();
  app_->set_language("pl");
  EXPECT_TRUE(shows(QStringLiteral("Port UDP %1 jest używany przez inny program").arg(port)))
      << card().udp_status()->text().toStdString();
  app_->set_language("en");

  taker.close();
  pick(6);
  EXPECT_TRUE(shows(QStringLiteral("Listening on UDP 127.0.0.1:%1").arg(port)))
      << card().udp_status()->text().toStdString();
  QUdpSocket sender;
  sender.writeDatagram("512,600", QHostAddress::LocalHost, port);
  sender.writeDatagram("512", QHostAddress::LocalHost, port);
  EXPECT_TRUE(shows("Last pair: 512, 600 ("));
  EXPECT_TRUE(shows("Last ignored: no value at position 1"));
  pick(0);
  EXPECT_FALSE(card().udp_status()->isVisible());
}

}  // namespace
}  // namespace velmarin
