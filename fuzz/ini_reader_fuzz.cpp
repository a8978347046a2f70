// libFuzzer entry for the INI reader: any bytes, checked against what the reader promises.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/ini_reader_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString problem = velmarin::fuzz::check_ini_input(bytes);
  if (!problem.isEmpty()) {
    std::fprintf(stderr, "%s\n", problem.toUtf8().constData());
    std::abort();
  }
  return 0;
}
