#!/usr/bin/env bash
# Installs the dependencies, builds LAMPGRID and runs every test: the normal
# build with warnings as errors, the Debian package installed into a scratch
# root and started there, the same suite again under AddressSanitizer,
# LeakSanitizer and UndefinedBehaviorSanitizer, and a short fuzzing run of
# the file readers.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)
scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

# A private sound server with a null sink, for the tests of real capture.
# It must come up: without it the capture tests would only skip.
pulse_env=$(scripts/start-pulseaudio.sh)
eval "$pulse_env"
trap 'pulseaudio --kill >/dev/null 2>&1 || true; rm -rf "$PULSE_RUNTIME_PATH"' EXIT

# Every option that decides which tests exist is given, so that whatever an
# earlier configure left in a build folder's cache cannot drop any.
common=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DLAMPGRID_WERROR=ON)

echo "== build and test"
cmake -S . -B build "${common[@]}" -DLAMPGRID_GUI=ON -DLAMPGRID_BENCHMARKS=ON \
  -DLAMPGRID_SANITIZE=OFF -DLAMPGRID_FUZZ=OFF
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure --label-exclude package

echo "== package"
ctest --test-dir build --output-on-failure --label-regex package

echo "== sanitizers"
cmake -S . -B build-asan "${common[@]}" -DLAMPGRID_GUI=ON -DLAMPGRID_BENCHMARKS=OFF \
  -DLAMPGRID_SANITIZE=ON -DLAMPGRID_FUZZ=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan -j "$jobs" --output-on-failure --label-exclude package

if [ -d tests/fuzz ] && ls tests/fuzz/*.cpp >/dev/null 2>&1; then
  echo "== fuzzing"
  CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz "${common[@]}" -DLAMPGRID_GUI=OFF -DLAMPGRID_BENCHMARKS=OFF \
    -DLAMPGRID_SANITIZE=OFF -DLAMPGRID_FUZZ=ON
  cmake --build build-fuzz -j "$jobs" --target $(cd tests/fuzz && ls *.cpp | sed 's/\.cpp$//')
  for src in tests/fuzz/*.cpp; do
    name=$(basename "$src" .cpp)
    # The file readers' targets start from the animations the tests use;
    # whatever crashes lands in the build folder, never in the repository.
    corpus=build-fuzz/corpus/"$name"
    artifacts=build-fuzz/artifacts/"$name"
    mkdir -p "$corpus" "$artifacts"
    for seed in tests/fixtures/*.led; do
      [ -e "$corpus/$(basename "$seed")" ] || cp "$seed" "$corpus"/
    done
    build-fuzz/tests/"$name" -max_total_time=30 -rss_limit_mb=4096 -artifact_prefix="$artifacts"/ \
      "$corpus" 2>&1 | tail -n 3
  done
fi
echo "== all tests passed in $(( $(date +%s) - started )) s"
