// What the port writer logs when its port goes away with frames still waiting.
#include "link/port_writer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include "link/serial_port.h"

#include "link/frame.h"
#include "link/raw_frame_log.h"
#include "support/pty_sink.h"
#include "support/temp_logs.h"

#ifndef _WIN32

namespace velmarin {
namespace {

// Polls and commands wait together behind a board that stopped reading; the port closes. Each
// command that had not left gets a TX_DROP row (it has a TXQ row); a poll gets none: it was never
// queued, and the next opening polls anew.
TEST(PortWriter, APortThatClosesLogsTheCommandsThatDidNotLeaveAndNoPoll) {
  test::TempLogs logs;
  QTemporaryDir ports;
  test::PtySink board(ports.path(), 231);
  ASSERT_TRUE(board.ok());
  board.pause_reading();
  SerialPort port;
  ASSERT_TRUE(port.open(QFileInfo(ports.filePath("COM231")).canonicalFilePath(), 500000))
      << port.error_text().toStdString();
  RawFrameLog log("Board 1");
  PortWriter writer(
      log, [](const QString&) {}, [] {}, PortWriter::Wakeups::kCaller);
  writer.attach(port);

  int pairs = 0;
  for (int after_full = 0; pairs < 200000 && after_full < 40; ++pairs) {
    if (!writer.idle()) ++after_full;  // the driver is full: these wait in the writer
    writer.write(build_frame('P', pairs >> 8 & 0xFF, pairs & 0xFF), false);
    writer.write(build_frame('H', pairs >> 8 & 0xFF, pairs & 0xFF), true);
  }
  ASSERT_FALSE(writer.idle()) << "the driver never filled up";
  writer.detach();
  port.close();

  QFile f(log.path());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_GE(text.count(",TX_DROP,H,"), 40) << "every command still waiting";
  EXPECT_EQ(text.count(",TX_DROP,P,"), 0) << "no poll";
  // The last command is among them, logged as it was.
  const int last = pairs - 1;
  EXPECT_TRUE(text.contains(",TX_DROP,H," + QByteArray::number(last >> 8 & 0xFF) + "," +
                            QByteArray::number(last & 0xFF) + ","));
}

}  // namespace
}  // namespace velmarin

#endif
