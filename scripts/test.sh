#!/usr/bin/env bash
# Builds Brantovel and runs every test: the format check, the whole suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, the thread-heavy tests under
# ThreadSanitizer, a short run of each fuzz target, the Windows build's tests
# under Wine, and the Debian packages (scripts/test-packages.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

# Every C++ source follows the committed .clang-format; a difference fails the run.
echo "== format ==" >&2
find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 -r clang-format --dry-run --Werror

jobs=$(nproc)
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
