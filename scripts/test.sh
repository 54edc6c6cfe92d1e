#!/usr/bin/env bash
# Builds Brantovel and runs every test: the whole suite under AddressSanitizer
# and UndefinedBehaviorSanitizer, the thread-heavy tests under ThreadSanitizer,
# and a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
for preset in asan tsan fuzz; do
  echo "== $preset ==" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
echo "== packages ==" >&2
scripts/test-packages.sh
