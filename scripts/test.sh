#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds the test configuration
# (AddressSanitizer and UndefinedBehaviorSanitizer) in build-test/ and runs every test (the
# include-graph test among them). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

# Formatting first, so that a slip fails in seconds rather than after the build.
echo "test.sh: checking the formatting against .clang-format"
if ! find src tests tools bench fuzz \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
    xargs -0 clang-format --dry-run -Werror; then
  echo "test.sh: the files above are not formatted: run clang-format -i on them" >&2
  exit 1
fi

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMARIN_SANITIZE=ON
cmake --build build-test -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-test --output-on-failure -j 2 --timeout 300
