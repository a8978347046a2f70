#include <benchmark/benchmark.h>

#include <random>

#include "link/frame.h"

namespace velmarin {
namespace {

// Telemetry-like stream: back-to-back valid frames.
QByteArray clean_stream(int frames) {
  QByteArray out;
  for (int i = 0; i < frames; ++i) out += build_frame("ABab"[i % 4], i % 256, (i * 7) % 256);
  return out;
}

// One valid frame in four damaged, with random bytes and stray brackets between them.
QByteArray noisy_stream(int frames) {
  std::mt19937 rng(42);
  QByteArray out;
  for (int i = 0; i < frames; ++i) {
    QByteArray f = build_frame('A', i % 256, 7);
    if (i % 4 == 0) f[4] = 'x';
    out += f;
    for (int n = rng() % 4; n > 0; --n)
      out += static_cast<char>(rng() % 3 == 0 ? '[' : rng() % 256);
  }
  return out;
}

void feed_in_chunks(benchmark::State& state, const QByteArray& stream) {
  const int chunk = static_cast<int>(state.range(0));
  std::size_t frames = 0;
  for (auto _ : state) {
    FrameParser parser;
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
      frames += parser
                    .feed(QByteArrayView(stream.constData() + at,
                                         std::min<qsizetype>(chunk, stream.size() - at)))
                    .size();
    }
  }
  benchmark::DoNotOptimize(frames);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * stream.size());
}

void BM_FeedClean(benchmark::State& state) {
  feed_in_chunks(state, clean_stream(20000));
}
void BM_FeedNoisy(benchmark::State& state) {
  feed_in_chunks(state, noisy_stream(20000));
}

// 5: a frame per read; 256: the worker's read size; 4096: a burst.
BENCHMARK(BM_FeedClean)->Arg(5)->Arg(256)->Arg(4096);
BENCHMARK(BM_FeedNoisy)->Arg(5)->Arg(256)->Arg(4096);

}  // namespace
}  // namespace velmarin
