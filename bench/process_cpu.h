#pragma once

#include <sys/resource.h>

namespace velmarin::bench {

// User plus system CPU this process has used so far, in seconds (every thread counts).
inline double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec +
         u.ru_stime.tv_usec / 1e6;
}

}  // namespace velmarin::bench
