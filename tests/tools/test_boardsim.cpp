// The board simulator, driven as the tool would drive a board: raw frames over the COMn
// pseudo-terminal, plus its stdin commands and files.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <random>

#include "raw_client.h"

namespace velmarin::test {
namespace {

// CPU seconds (user + system) a process used so far, from /proc; negative when unknown.
double cpu_seconds(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray text = stat.readAll();
  const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13) return -1;
  // After the name: state is field 3, utime 14 and stime 15 (1-based, as in proc(5)).
  const double ticks = double(fields[11].toLongLong() + fields[12].toLongLong());
  return ticks / double(::sysconf(_SC_CLK_TCK));
}

TEST(BoardSim, AnswersEveryReadRequestFromTheDefaultImage) {
  BoardSimProcess sim({"--com", "7"});
  ASSERT_TRUE(sim.ok()) << sim.error();
  RawClient client(sim.link_path(7));
  ASSERT_TRUE(client.ok());
  const ReadCase cases[] = {
      // Telemetry at rest: feedback and target bytes are position/4; divider 4 and no disable
      // flag in the status byte; on its target (inside the dead zone) the motor is braked: no PWM.
      {'A', F('A', 128, 128)},
      {'B', F('B', 128, 128)},
      {'a', F('a', 4 * 16, 0)},
      {'b', F('b', 4 * 16, 0)},
      // Gains as big-endian words.
      {'D', F('D', 1, 144)},
      {'E', F('E', 1, 164)},
      {'G', F('G', 0, 40)},
      {'H', F('H', 0, 30)},
      {'J', F('J', 4, 176)},
      {'K', F('K', 4, 76)},
      {'M', F('M', 0, 1)},
      {'N', F('N', 0, 2)},
      // Byte pairs: pwm min/max, limit/clip, dead zone/pwm rev.
      {'P', F('P', 50, 200)},
      {'Q', F('Q', 45, 210)},
      {'S', F('S', 40, 80)},
      {'T', F('T', 35, 90)},
      {'V', F('V', 2, 180)},
      {'W', F('W', 3, 190)},
      // Divider in the upper nibble, the first loop count after boot, both PWM frequencies.
      {'Y', F('Y', 4 * 16, 0)},
      {'Z', F('Z', 0, 0)},
      {'~', F('~', 16, 20)},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(std::string("rd") + c.id);
    EXPECT_EQ(client.ask(c.id), c.answer);
  }
  // An id the board does not know gets nothing: the next answer is the one asked for after it.
  ASSERT_TRUE(client.send(rd('X') + rd('D')));
  const auto frames = client.read_frames(1, 5000);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front(), F('D', 1, 144));
}

struct CommandCase {
  QByteArray command;
  char read_id;
  Frame answer;
  const char* key1;
  int value1;
  const char* key2;  // nullptr when the frame carries one value
  int value2;
};

TEST(BoardSim, ParameterCommandsChangeAnswersButNotTheEeprom) {
  BoardSimProcess sim({"--com", "7"});
  ASSERT_TRUE(sim.ok()) << sim.error();
  RawClient client(sim.link_path(7));
  ASSERT_TRUE(client.ok());
  const CommandCase cases[] = {
      {cmd('D', 0x12, 0x34), 'D', F('D', 0x12, 0x34), "kp1", 0x1234, nullptr, 0},
      {cmd('E', 0, 5), 'E', F('E', 0, 5), "kp2", 5, nullptr, 0},
      {cmd('G', 1, 0), 'G', F('G', 1, 0), "ki1", 256, nullptr, 0},
      {cmd('H', 255, 255), 'H', F('H', 255, 255), "ki2", 65535, nullptr, 0},
      // The frame delimiters are ordinary payload bytes.
      {cmd('J', 0x5B, 0x5D), 'J', F('J', 0x5B, 0x5D), "kd1", 0x5B5D, nullptr, 0},
      {cmd('K', 0, 0), 'K', F('K', 0, 0), "kd2", 0, nullptr, 0},
      {cmd('M', 2, 3), 'M', F('M', 2, 3), "ks1", 515, nullptr, 0},
      {cmd('N', 0, 9), 'N', F('N', 0, 9), "ks2", 9, nullptr, 0},
      {cmd('P', 11, 22), 'P', F('P', 11, 22), "pwmmin1", 11, "pwmmax1", 22},
      {cmd('Q', 33, 44), 'Q', F('Q', 33, 44), "pwmmin2", 33, "pwmmax2", 44},
      {cmd('S', 5, 6), 'S', F('S', 5, 6), "lim1", 5, "clip1", 6},
      {cmd('T', 7, 8), 'T', F('T', 7, 8), "lim2", 7, "clip2", 8},
      {cmd('V', 9, 10), 'V', F('V', 9, 10), "dead1", 9, "pwmrev1", 10},
      {cmd('W', 12, 13), 'W', F('W', 12, 13), "dead2", 12, "pwmrev2", 13},
      {cmd('Z', 7, 0), 'Y', F('Y', 112, 0), "fpid_div", 7, nullptr, 0},
      {cmd('~', 20, 24), '~', F('~', 20, 24), "fpwm_khz", 20, "fpwm3_khz", 24},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(std::string("command ") + c.command.at(1));
    ASSERT_TRUE(client.send(c.command));
    EXPECT_EQ(client.ask(c.read_id), c.answer);
    EXPECT_EQ(sim.param(7, c.key1), c.value1);
    if (c.key2 != nullptr) {
      EXPECT_EQ(sim.param(7, c.key2), c.value2);
    }
  }
  EXPECT_FALSE(QFile::exists(QDir(sim.work_dir()).filePath("COM7.eeprom")));
}

QMap<QString, int> read_eeprom(const QString& path) {
  QMap<QString, int> values;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return values;
  for (const QByteArray& line : file.readAll().split('\n')) {
    const auto parts = line.split('=');
    if (parts.size() == 2 && !line.startsWith('#'))
      values.insert(QString::fromUtf8(parts[0]), parts[1].toInt());
  }
  return values;
}

TEST(BoardSim, SavStoresTheWorkingValuesForTheNextStart) {
  QTemporaryDir dir;
  const QString eeprom = dir.filePath("COM7.eeprom");
  {
    BoardSimProcess sim({"--com", "7"}, dir.path());
    ASSERT_TRUE(sim.ok()) << sim.error();
    RawClient client(sim.link_path(7));
    ASSERT_TRUE(client.send(cmd('D', 3, 232) + cmd('W', 6, 150) + build_cmd3('s', 'a', 'v')));
    ASSERT_TRUE(wait_until([&] { return QFile::exists(eeprom); }));
    ASSERT_TRUE(client.send(cmd('E', 9, 9)));  // after the store: working value only
    ASSERT_EQ(client.ask('E'), F('E', 9, 9));
  }
  const QMap<QString, int> stored = read_eeprom(eeprom);
  EXPECT_EQ(stored.size(), 23);
  EXPECT_EQ(stored.value("kp1"), 1000);
  EXPECT_EQ(stored.value("dead2"), 6);
  EXPECT_EQ(stored.value("pwmrev2"), 150);
  EXPECT_EQ(stored.value("kp2"), 420);
  // Written aside and renamed: nothing half-written is left next to it.
  EXPECT_EQ(QDir(dir.path()).entryList({"*tmp*", "*.new*"}, QDir::Files | QDir::System),
            QStringList());

  BoardSimProcess again({"--com", "7"}, dir.path());
  ASSERT_TRUE(again.ok()) << again.error();
  RawClient client(again.link_path(7));
  EXPECT_EQ(client.ask('D'), F('D', 3, 232));
  EXPECT_EQ(client.ask('W'), F('W', 6, 150));
  EXPECT_EQ(client.ask('E'), F('E', 1, 164));
}

TEST(BoardSim, StartingValuesComeFromTheFileThenParamsWithFixedAnswersOnTop) {
  QTemporaryDir dir;
  QFile file(dir.filePath("COM7.eeprom"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("# partial image\n\nkp1 = 1000\nlim1=10\nclip1=20\n");
  file.close();
  BoardSimProcess sim({"--param", "lim1=40", "--param", "clip1=30", "--param", "fpid_div=0",
                       "--answer", "A=1,2", "--answer", "q=9,8", "--com", "7"},
                      dir.path());
  ASSERT_TRUE(sim.ok()) << sim.error();
  RawClient client(sim.link_path(7));
  const ReadCase cases[] = {
      {'D', F('D', 3, 232)},  // from the file
      {'S', F('S', 40, 30)},  // --param over the file
      {'E', F('E', 1, 164)},  // missing from the file: default
      {'Y', F('Y', 0, 0)},    // an invalid divider is kept as given
      {'A', F('A', 1, 2)},    // fixed answer instead of telemetry
      {'q', F('q', 9, 8)},    // fixed answer for an id the board does not know
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(std::string("rd") + c.id);
    EXPECT_EQ(client.ask(c.id), c.answer);
  }
}

struct FrameModeCase {
  QStringList args;
  std::vector<Frame> expected;
};

TEST(BoardSim, ReceiveLogListsEveryFrameTheBoardTookInOrder) {
  // Stray bytes, a doubled start byte, a short frame, delimiters as values, an unfinished frame.
  const QByteArray stream = QByteArray("xx") + cmd('A', 1, 2) + "[[" + cmd('Q', 3, 4) + "[ab]" +
                            cmd('!', 0, 255) + rd('D') + "]]" + cmd('D', 0x5B, 0x5D) +
                            build_cmd3('s', 'a', 'v') + "[rd";
  const FrameModeCase cases[] = {
      // The board takes the four bytes after a start byte as they come: the doubled `[` costs
      // the Q frame, the short "[ab]" costs the `!` frame.
      {{"--com", "7"}, {F('A', 1, 2), F('r', 'd', 'D'), F('D', 0x5B, 0x5D), F('s', 'a', 'v')}},
      // Recovering like the tool's decoder loses none of the whole frames.
      {{"--com", "7", "--lenient-frames"},
       {F('A', 1, 2), F('Q', 3, 4), F('!', 0, 255), F('r', 'd', 'D'), F('D', 0x5B, 0x5D),
        F('s', 'a', 'v')}},
  };
  for (const FrameModeCase& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    BoardSimProcess sim(c.args);
    ASSERT_TRUE(sim.ok()) << sim.error();
    RawClient client(sim.link_path(7));
    ASSERT_TRUE(client.send(stream));
    const std::vector<Frame>& expected = c.expected;
    ASSERT_TRUE(wait_until([&] { return sim.received(7).size() >= expected.size(); }));
    pump_for(100);
    EXPECT_EQ(sim.received(7), expected);
    // The unfinished frame is completed by the next bytes.
    ASSERT_TRUE(client.send("A]"));
    ASSERT_TRUE(wait_until([&] { return sim.received(7).size() > expected.size(); }));
    EXPECT_EQ(sim.received(7).back(), F('r', 'd', 'A'));
    // Every line carries a wall-clock time of today, not a monotonic count.
    QFile log(QDir(sim.work_dir()).filePath("boardsim_COM7_rx.csv"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    EXPECT_EQ(lines.front(), "ts_ms,id,v1,v2");
    const qint64 now_ms = QDateTime::currentMSecsSinceEpoch();
    EXPECT_NEAR(double(lines[1].split(',').front().toLongLong()), double(now_ms), 600000.0);
  }
}

TEST(BoardSim, MotorsFollowTheirClippedTargetsOnlyWhileEnabled) {
  BoardSimProcess sim({"--start-disabled", "--com", "7"});
  ASSERT_TRUE(sim.ok()) << sim.error();
  RawClient client(sim.link_path(7));
  ASSERT_EQ(sim.param(7, "enabled"), 0);
  ASSERT_EQ(sim.param(7, "flags"), 7);                              // all three motors
  ASSERT_TRUE(client.send(cmd('A', 0x03, 0xE8) + cmd('B', 0, 0)));  // 1000 and 0
  pump_for(300);
  // Clipped into [clip, 1023 - clip]: 943 for motor 1 (clip 80), 90 for motor 2.
  EXPECT_EQ(client.ask('A'), F('A', 128, 943 >> 2));
  EXPECT_EQ(client.ask('a'), F('a', 4 * 16 + 7, 0));
  EXPECT_EQ(sim.param(7, "pos1"), 512);

  // Enabled, the large error drives the output to pwmmax from the next PID run on.
  ASSERT_TRUE(client.send(build_cmd3('e', 'n', 'a')));
  EXPECT_TRUE(wait_until([&] { return client.ask('a') == F('a', 4 * 16, 200); }));
  EXPECT_EQ(sim.param(7, "enabled"), 1);
  EXPECT_TRUE(wait_until([&] {
    const auto a = client.ask('A');
    return a && a->v1 >= 943 >> 2;
  }));
  // Settled inside the dead zone (2 and 3 counts): braked, no PWM.
  EXPECT_TRUE(wait_until([&] {
    return std::abs(sim.param(7, "pos1") - 943) <= 2 && client.ask('a') == F('a', 4 * 16, 0);
  }));
  EXPECT_TRUE(wait_until([&] {
    return std::abs(sim.param(7, "pos2") - 90) <= 3 && client.ask('b') == F('b', 4 * 16, 0);
  }));
  const auto b = client.ask('B');
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->v2, 90 >> 2);
  EXPECT_EQ(sim.param(7, "flags"), 0);
}

TEST(BoardSim, FaultSwitchesApplyToAllBoardsOrToOne) {
  // Shared: never answer Z, kp1 1000. COM8 adds --silent; COM9 replaces the ids and kp1.
  BoardSimProcess sim({"--never-answer", "Z", "--param", "kp1=1000", "--com", "7", "--com", "8",
                       "--silent", "--com", "9", "--never-answer", "Y", "--param", "kp1=2000"});
  ASSERT_TRUE(sim.ok()) << sim.error();
  RawClient com7(sim.link_path(7));
  RawClient com8(sim.link_path(8));
  RawClient com9(sim.link_path(9));

  ASSERT_TRUE(com7.send(rd('Z') + rd('Y')));  // answers keep order: Y first means no Z
  const auto first7 = com7.read_frames(1, 5000);
  ASSERT_FALSE(first7.empty());
  EXPECT_EQ(first7.front(), F('Y', 64, 0));
  EXPECT_EQ(sim.param(7, "kp1"), 1000);

  EXPECT_TRUE(unanswered(sim, 8, com8, 'D'));
  EXPECT_TRUE(unanswered(sim, 8, com8, 'A'));
  EXPECT_EQ(sim.received(8).back(), F('r', 'd', 'A'));  // silent, but still listening
  EXPECT_EQ(sim.param(8, "kp1"), 1000);

  EXPECT_TRUE(unanswered(sim, 9, com9, 'Y'));
  EXPECT_EQ(com9.ask('Z'), F('Z', 0, 0));
  EXPECT_EQ(com9.ask('D'), F('D', 2000 >> 8, 2000 & 0xFF));
}

TEST(BoardSim, DelayedAnswersLeaveLateAndInOrder) {
  BoardSimProcess sim({"--com", "7", "--delay-ms", "400"});
  ASSERT_TRUE(sim.ok()) << sim.error();
  RawClient client(sim.link_path(7));
  const auto sent = SteadyClock::now();
  ASSERT_TRUE(client.send(rd('D') + rd('E') + rd('G')));
  std::vector<Frame> frames = client.read_frames(1, 10000);
  const auto first = SteadyClock::now() - sent;
  const auto rest = client.read_frames(3 - std::min<std::size_t>(3, frames.size()), 10000);
  frames.insert(frames.end(), rest.begin(), rest.end());
  EXPECT_GE(first, Ms(390));
  EXPECT_LT(first, Ms(8000));
  EXPECT_EQ(frames, (std::vector<Frame>{F('D', 1, 144), F('E', 1, 164), F('G', 0, 40)}));
}

TEST(BoardSim, NoiseArrivesWhileTheBoardKeepsAnswering) {
  BoardSimProcess sim({"--seed", "3", "--com", "7", "--noise", "4000"});
  ASSERT_TRUE(sim.ok()) << sim.error();
  RawClient client(sim.link_path(7));
  const QByteArray noise = client.read_for(1000);
  EXPECT_GT(noise.size(), 400);  // about 4000 expected; the bound only tells "some" from "none"
  EXPECT_LT(noise.size(), 40000);
  EXPECT_EQ(client.ask('D'), F('D', 1, 144));
  EXPECT_EQ(sim.param(7, "kp1"), 400);
}

TEST(BoardSim, SurvivesGarbageReconnectsAndAReaderThatStalls) {
  BoardSimProcess sim({"--com", "7"});
  ASSERT_TRUE(sim.ok()) << sim.error();
  {
    std::mt19937 rng(11);
    QByteArray garbage(64 * 1024, '\0');
    for (char& c : garbage) c = char(rng() & 0xFF);
    RawClient client(sim.link_path(7));
    ASSERT_TRUE(client.send(garbage));
  }
  for (int i = 0; i < 20; ++i) {  // the tool reconnecting, leaving half frames behind
    RawClient client(sim.link_path(7));
    ASSERT_TRUE(client.ok()) << i;
    ASSERT_TRUE(client.send(rd('A').left(i % 5)));
  }
  RawClient client(sim.link_path(7));
  QByteArray flood;
  for (int i = 0; i < 4000; ++i) flood += rd('A');
  ASSERT_TRUE(client.send(flood));  // 4000 answers nobody reads: the board must not block
  EXPECT_EQ(sim.param(7, "kp1"), 400);
  client.read_for(300);
  EXPECT_EQ(client.ask('D'), F('D', 1, 144));
}

TEST(BoardSim, IdleBoardsDoNotSpinAfterStdinEndsAndClientsHangUp) {
  BoardSimProcess sim({"--com", "7", "--com", "8"});
  ASSERT_TRUE(sim.ok()) << sim.error();
  { RawClient client(sim.link_path(7)); }  // opened and closed: a hang-up seen by nobody
  sim.close_stdin();
  const double before = cpu_seconds(sim.pid());
  ASSERT_GE(before, 0);
  pump_for(1500);
  EXPECT_LT(cpu_seconds(sim.pid()) - before, 0.5);
  RawClient client(sim.link_path(8));
  EXPECT_EQ(client.ask('E'), F('E', 1, 164));
}

TEST(BoardSim, UnplugAndReplugOnCommand) {
  BoardSimProcess sim({"--com", "7"});
  ASSERT_TRUE(sim.ok()) << sim.error();
  const QString link = sim.link_path(7);
  const QString first_device = sim.device(7);
  ASSERT_FALSE(first_device.isEmpty());
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), first_device);
  RawClient old_client(link);
  ASSERT_EQ(old_client.ask('D'), F('D', 1, 144));

  ASSERT_TRUE(sim.unplug(7));
  ASSERT_TRUE(wait_until([&] { return !link_exists(link); }));
  EXPECT_TRUE(wait_until([&] { return sim.device(7).isEmpty(); }));
  pollfd p{old_client.fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  EXPECT_NE(p.revents & (POLLHUP | POLLERR), 0);
  EXPECT_LT(::write(old_client.fd(), "[rdD]", 5), 0);
  EXPECT_FALSE(RawClient(link).ok());
  EXPECT_EQ(sim.param(7, "kp1"), 400);  // the board itself lives on
  sim.unplug(7);
  EXPECT_TRUE(wait_until([&] { return !sim.error_lines().isEmpty(); }));

  ASSERT_TRUE(sim.replug(7));
  ASSERT_TRUE(wait_until([&] { return link_exists(link) && !sim.device(7).isEmpty(); }));
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), sim.device(7));
  RawClient client(link);
  ASSERT_TRUE(client.ok());
  EXPECT_EQ(client.ask('D'), F('D', 1, 144));
}

TEST(BoardSim, UnplugsOnTimerAndReplugsOnlyWhenAsked) {
  BoardSimProcess sim(
      {"--unplug-after", "0.3", "--com", "7", "--replug-after", "0.5", "--com", "8"});
  ASSERT_TRUE(sim.ok()) << sim.error();
  const QString link7 = sim.link_path(7);
  const QString link8 = sim.link_path(8);
  ASSERT_TRUE(wait_until([&] { return !link_exists(link7); }));
  ASSERT_TRUE(wait_until([&] { return link_exists(link7); }));
  RawClient client(link7);
  EXPECT_EQ(client.ask('D'), F('D', 1, 144));
  ASSERT_TRUE(wait_until([&] { return !link_exists(link8); }));
  pump_for(1000);
  EXPECT_FALSE(link_exists(link8));
  EXPECT_TRUE(sim.device(8).isEmpty());
}

TEST(BoardSim, StopRemovesLinksAndReplacesStaleOnes) {
  QTemporaryDir dir;
  const QString link = dir.filePath("COM7");
  ASSERT_TRUE(QFile::link("/nonexistent/pts/99", link));  // left by a crashed run
  {
    BoardSimProcess sim({"--com", "7", "--com", "8"}, dir.path());
    ASSERT_TRUE(sim.ok()) << sim.error();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), sim.device(7));
    EXPECT_EQ(qgetenv("VELMARIN_PORT_DIR"), QFile::encodeName(dir.path()));
  }  // SIGTERM
  EXPECT_FALSE(link_exists(link));
  EXPECT_FALSE(link_exists(dir.filePath("COM8")));

  BoardSimProcess sim({"--com", "7"}, dir.path());
  ASSERT_TRUE(sim.ok()) << sim.error();
  ASSERT_TRUE(sim.command("quit"));
  EXPECT_TRUE(wait_until([&] { return !sim.running(); }));
  EXPECT_FALSE(link_exists(link));
}

struct BadStartCase {
  QStringList args;
  const char* eeprom;  // COM7.eeprom content, or nullptr
  bool regular_file_at_link;
  const char* message;  // part of the error
};

TEST(BoardSim, RefusesToStartOnBadInputAndSaysWhy) {
  const BadStartCase cases[] = {
      {{}, nullptr, false, "--com"},
      {{"--com", "x"}, nullptr, false, "--com"},
      {{"--com", "7", "--com", "7"}, nullptr, false, "twice"},
      {{"--com", "7", "--bogus"}, nullptr, false, "--bogus"},
      {{"--com", "7", "--param", "foo=1"}, nullptr, false, "foo"},
      {{"--com", "7", "--param", "kp1=65536"}, nullptr, false, "kp1"},
      {{"--com", "7", "--param", "lim1=256"}, nullptr, false, "lim1"},
      {{"--com", "7", "--answer", "A=1"}, nullptr, false, "--answer"},
      {{"--com", "7", "--answer", "A=1,300"}, nullptr, false, "--answer"},
      {{"--com", "7", "--noise", "-5"}, nullptr, false, "--noise"},
      {{"--com", "7", "--delay-ms", "soon"}, nullptr, false, "--delay-ms"},
      {{"--com", "7", "--replug-after", "1"}, nullptr, false, "--unplug-after"},
      {{"--com", "7", "--silent=yes"}, nullptr, false, "--silent"},
      {{"--com", "7"}, "kp1=400\nki1=abc\n", false, "COM7.eeprom:2"},
      {{"--com", "7"}, "speed=3\n", false, "speed"},
      {{"--com", "7"}, nullptr, true, "not a symlink"},
  };
  for (const BadStartCase& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    QTemporaryDir dir;
    if (c.eeprom != nullptr || c.regular_file_at_link) {
      QFile file(dir.filePath(c.eeprom != nullptr ? "COM7.eeprom" : "COM7"));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(c.eeprom != nullptr ? c.eeprom : "not a board");
    }
    BoardSimProcess sim(c.args, dir.path());
    EXPECT_FALSE(sim.ok());
    EXPECT_TRUE(sim.error().contains(QLatin1String(c.message))) << sim.error().toStdString();
    if (c.regular_file_at_link) {  // left as it was
      QFile file(dir.filePath("COM7"));
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_EQ(file.readAll(), "not a board");
    }
  }
}

TEST(BoardSim, StdinCommandsSetGetAndRejectBadLines) {
  BoardSimProcess sim({"--com", "7"});
  ASSERT_TRUE(sim.ok()) << sim.error();
  RawClient client(sim.link_path(7));
  ASSERT_TRUE(sim.command("set 7 kd2 4660"));
  EXPECT_EQ(sim.param(7, "kd2"), 4660);
  EXPECT_EQ(client.ask('K'), F('K', 0x12, 0x34));
  EXPECT_EQ(sim.set(7, "target1", 0), 80);  // clipped like a target frame
  EXPECT_TRUE(wait_until([&] { return sim.param(7, "pos1") <= 82; }));
  EXPECT_EQ(sim.param(7, "target1"), 80);
  EXPECT_EQ(sim.set(7, "pos2", 700), 700);
  EXPECT_TRUE(sim.stall(7, 0));

  const char* bad_lines[] = {
      "bogus",           "get 7",        "get 9 kp1",    "get x kp1",
      "set 7 kp1 70000", "set 7 kp1 -1", "set 7 pwm1 3", "set 7 kp1 many",
      "get 7 nosuch",    "unplug",       "replug 7",     "quit now",
      "set 7 pos1 1024", "stall 7",      "stall 7 -5",   "set 7 flags 0",
  };
  for (const char* line : bad_lines) {
    SCOPED_TRACE(line);
    const auto errors = sim.error_lines().size();
    ASSERT_TRUE(sim.command(QString::fromLatin1(line)));
    EXPECT_TRUE(wait_until([&] { return sim.error_lines().size() == errors + 1; }));
  }
  EXPECT_EQ(sim.param(7, "kp1"), 400);
  EXPECT_TRUE(sim.running());
  EXPECT_TRUE(link_exists(sim.link_path(7)));
}

// One step against a running board: optionally force its state through stdin or send frames,

}  // namespace
}  // namespace velmarin::test
