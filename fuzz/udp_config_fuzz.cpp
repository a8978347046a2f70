// libFuzzer entry for the reader of udp_config.json: any bytes, checked to fail closed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/udp_config_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString problem = velmarin::fuzz::check_udp_config(bytes);
  if (!problem.isEmpty()) {
    std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
    std::abort();
  }
  return 0;
}
