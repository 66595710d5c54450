#!/usr/bin/env bash
# Installs the dependencies, builds LAMPGRID and runs every test: the normal
# build with warnings as errors, the same suite again under AddressSanitizer
# and UndefinedBehaviorSanitizer, and a short fuzzing run of the file readers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

# A private sound server with a null sink, for the tests of real capture.
# It must come up: without it the capture tests would only skip.
pulse_env=$(scripts/start-pulseaudio.sh)
eval "$pulse_env"
trap 'pulseaudio --kill >/dev/null 2>&1 || true; rm -rf "$PULSE_RUNTIME_PATH"' EXIT

echo "== build and test"
cmake -S . -B build -G Ninja -DLAMPGRID_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure

echo "== sanitizers"
cmake -S . -B build-asan -G Ninja -DLAMPGRID_WERROR=ON -DLAMPGRID_SANITIZE=ON -DLAMPGRID_BENCHMARKS=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build-asan -j "$jobs" --output-on-failure

if [ -d tests/fuzz ] && ls tests/fuzz/*.cpp >/dev/null 2>&1; then
  echo "== fuzzing"
  CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DLAMPGRID_FUZZ=ON -DLAMPGRID_GUI=OFF -DLAMPGRID_BENCHMARKS=OFF
  cmake --build build-fuzz -j "$jobs" --target $(cd tests/fuzz && ls *.cpp | sed 's/\.cpp$//')
  for src in tests/fuzz/*.cpp; do
    name=$(basename "$src" .cpp)
    mkdir -p build-fuzz/corpus/"$name"
    build-fuzz/tests/"$name" -max_total_time=30 -rss_limit_mb=4096 build-fuzz/corpus/"$name" 2>&1 | tail -n 3
  done
fi
echo "== all tests passed"
