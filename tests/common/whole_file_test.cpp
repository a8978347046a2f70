// Reading a user's file at once: only a regular file is read, and nothing waits on a pipe.
#include "common/whole_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <future>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmarin {
namespace {

TEST(ReadRegularFile, ReadsAFileWithinTheLimitAndRefusesEverythingElseAtOnce) {
  QTemporaryDir dir;
  const QByteArray content = "[Meta]\napp = Velmarin\n";
  {
    QFile f(dir.filePath("profile.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.ini")).constData(), 0600), 0);
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ini"));
  const struct {
    QString path;
    qint64 limit;
    ReadRefusal refusal;
  } cases[] = {
      {dir.filePath("profile.ini"), content.size(), ReadRefusal::kNone},
      {dir.filePath("profile.ini"), content.size() - 1, ReadRefusal::kTooLarge},
      {dir.filePath("pipe.ini"), 1024, ReadRefusal::kNotRegularFile},
      {dir.filePath("folder.ini"), 1024, ReadRefusal::kNotRegularFile},
      {"/dev/zero", 1024, ReadRefusal::kNotRegularFile},
      {dir.filePath("missing.ini"), 1024, ReadRefusal::kCannotOpen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    // On its own thread: a read that waits on the pipe shows as a time-out here, and opening the
    // pipe's other end then lets that thread finish.
    auto read = std::async(std::launch::async, [&] { return read_regular_file(c.path, c.limit); });
    if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      const int writer = ::open(QFile::encodeName(c.path).constData(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
      FAIL() << "the read waited";
    }
    const ReadResult r = read.get();
    EXPECT_EQ(r.refusal, c.refusal);
    EXPECT_EQ(r.bytes.has_value(), c.refusal == ReadRefusal::kNone);
    if (r.bytes) {
      EXPECT_EQ(*r.bytes, content);
    }
    if (c.refusal == ReadRefusal::kCannotOpen) {
      EXPECT_EQ(r.error, "No such file or directory");
    }
  }
}

}  // namespace
}  // namespace velmarin

#endif
