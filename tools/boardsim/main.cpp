// velmarin-boardsim: simulated motor-controller boards on pseudo-terminals, for tests and for
// trying the tool without hardware. See README.md in this folder.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#ifdef __linux__
#include <sys/prctl.h>

#include <csignal>
#endif

#include "console.h"
#include "options.h"
#include "simulator.h"

namespace {

// Started with stdin, stdout or stderr closed, the first pseudo-terminal would take that number
// and be mistaken for the command input or written to as output.
void fill_standard_fds() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) < 0) ::open("/dev/null", O_RDWR);
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velmarin::boardsim;
  fill_standard_fds();
  Options options;
  std::string error;
  switch (parse_options(argc, argv, &options, &error)) {
    case ParseStatus::kHelp:
      std::fputs(usage_text().c_str(), stdout);
      return 0;
    case ParseStatus::kError:
      print_error(error + " (see --help)");
      return 2;
    case ParseStatus::kRun:
      break;
  }
  if (!resolve_folders(&options, &error)) {
    print_error(error);
    return 2;
  }
#ifdef __linux__
  // A test runner that dies without stopping us would otherwise leave boards behind, holding
  // their links and pseudo-terminals. The signal goes through the same clean shutdown.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
  Simulator simulator(std::move(options));
  return simulator.run();
}
