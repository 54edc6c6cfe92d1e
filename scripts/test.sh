#!/usr/bin/env bash
# Builds Brantovel and runs every test: the format check; the release build of
# every target (the one scripts/run.sh makes, benchmarks and tray application
# included) with a short smoke run of each benchmark; scripts/run.sh started
# headless against the printer simulator (scripts/test-run.sh); the whole suite
# under AddressSanitizer and UndefinedBehaviorSanitizer and under
# ThreadSanitizer; a short run of each fuzz target; the Windows build's tests
# under Wine; and the Debian packages (scripts/test-packages.sh).
# Warnings are errors in every build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

# Every C++ source follows the committed .clang-format; a difference fails the run.
echo "== format ==" >&2
find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 -r clang-format --dry-run --Werror

jobs=$(nproc)
echo "== release ==" >&2
cmake --preset release -DBRANTOVEL_WERROR=ON >/dev/null
cmake --build --preset release -j "$jobs"
echo "== benchmarks (smoke) ==" >&2
for bench in build/release/bench/*_bench; do
  echo "-- ${bench##*/}" >&2
  log=build/release/bench/${bench##*/}.smoke.log
  BRANTOVEL_BENCH_SMOKE=1 QT_QPA_PLATFORM=offscreen timeout 300 "$bench" >"$log" 2>&1 ||
    { cat "$log" >&2; echo "benchmark ${bench##*/} failed" >&2; exit 1; }
done
echo "== run ==" >&2
scripts/test-run.sh

for preset in asan tsan fuzz; do
  echo "== $preset ==" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
echo "== windows ==" >&2
BRANTOVEL_JOBS="$jobs" scripts/test-windows.sh
echo "== packages ==" >&2
scripts/test-packages.sh
