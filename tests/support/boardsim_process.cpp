#include "support/boardsim_process.h"

#include <QProcess>
#include <QTemporaryDir>

namespace velmarin::test {
BoardSimProcess::BoardSimProcess(const QStringList&, const QString&) {}
BoardSimProcess::~BoardSimProcess() = default;
QString BoardSimProcess::link_path(int) const { return {}; }
QString BoardSimProcess::device(int) const { return {}; }
std::vector<Frame> BoardSimProcess::received(int) const { return {}; }
bool BoardSimProcess::command(const QString&) { return false; }
int BoardSimProcess::param(int, const QString&) { return -1; }
}  // namespace velmarin::test
