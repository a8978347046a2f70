#!/usr/bin/env bash
# Builds a libFuzzer target with clang in build-fuzz/ and runs it for a while, starting from the
# seed corpus in fuzz/corpus/ (which it never writes to; new inputs go to build-fuzz/corpus/).
#   ./scripts/fuzz.sh [target] [seconds]        default: fuzz_ini_reader for 120 s
# A crash leaves its input in build-fuzz/ (crash-*); add it to the seed corpus once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."

target="${1:-fuzz_ini_reader}"
seconds="${2:-120}"
seeds="fuzz/corpus/${target#fuzz_}"

./scripts/install-deps.sh --fuzz
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMARIN_FUZZ=ON -DVELMARIN_BUILD_TESTS=OFF -DVELMARIN_BUILD_BENCH=OFF
cmake --build build-fuzz -j 2 --target "$target"

mkdir -p "build-fuzz/corpus/$target"
cd build-fuzz
"fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 "corpus/$target" "../$seeds"
