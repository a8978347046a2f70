// The INI reader on hostile files of the size the loader still reads (4 MiB): how long a parse
// takes and how much memory it needs at its peak, as a multiple of the file's size.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QByteArray>
#include <QFile>
#include <fstream>
#include <string>

#include "profiles/ini_document.h"

namespace velmarin {
namespace {

constexpr qsizetype kFileBytes = 4 * 1024 * 1024;

// `unit` repeated (numbered where it holds %1), whole units only, up to kFileBytes.
QByteArray repeated(const char* unit) {
  QByteArray out;
  out.reserve(kFileBytes);
  const QByteArray pattern(unit);
  for (int i = 0;; ++i) {
    QByteArray line = pattern;
    line.replace("%1", QByteArray::number(i));
    if (out.size() + line.size() > kFileBytes) return out;
    out += line;
  }
}

QByteArray shape(int which) {
  switch (which) {
    case 0:  // a section and an empty key per two lines, every section new
      return repeated("[%1]\nk=\n");
    case 1:
      return repeated("\n");
    case 2:
      return repeated("# a comment line of a plain profile, nothing in it %1\n");
    case 3:  // one key whose value is the whole file
      return "[S]\nk=" + QByteArray(kFileBytes - 6, 'x');
    default: {  // a thousand keys of 4 KiB each: the most a file may hold
      QByteArray out = "[S]\n";
      for (int i = 0; out.size() < kFileBytes && i < 1000; ++i)
        out += "k" + QByteArray::number(i) + "=" + QByteArray(kFileBytes / 1000 - 12, 'v') + "\n";
      return out;
    }
  }
}

const char* shape_name(int which) {
  static const char* names[] = {"sections", "blank_lines", "comments", "one_huge_value",
                                "thousand_4k_values"};
  return names[which];
}

long status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return -1;
}

// The peak resident memory one parse adds, in bytes: the peak is reset just before it.
double parse_peak_bytes(const QByteArray& bytes) {
  malloc_trim(0);
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  const long before = status_kib("VmRSS:");
  {
    const IniParseResult r = parse_ini(bytes);
    benchmark::DoNotOptimize(r.document.has_value());
  }
  return (status_kib("VmHWM:") - before) * 1024.0;
}

void BM_ParseHostileIni(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const QByteArray bytes = shape(which);
  const IniParseResult once = parse_ini(bytes);
  state.SetLabel(std::string(shape_name(which)) +
                 (once.document ? ": loaded" : ": refused (" + once.error.toStdString() + ")"));
  const double peak = parse_peak_bytes(bytes);
  for (auto _ : state) {
    const IniParseResult r = parse_ini(bytes);
    benchmark::DoNotOptimize(r.document.has_value());
  }
  state.counters["peak_x_size"] = peak / static_cast<double>(bytes.size());
  state.SetBytesProcessed(state.iterations() * bytes.size());
}

BENCHMARK(BM_ParseHostileIni)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmarin
