#!/usr/bin/env bash
# Runs the whole sanitizer suite (preset asan) several times while stress-ng
# keeps every core busy, to find tests that fail when a thread is scheduled
# late. Usage: scripts/stress-tests.sh [RUNS] (default 5). Exit status 0 when
# every run passed; the log of each run is kept in build/asan/stress-N.log.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
scripts/setup.sh
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$(nproc)"
stress-ng --cpu "$(nproc)" --timeout 0 --quiet &
stress=$!
trap 'kill $stress 2>/dev/null; wait $stress 2>/dev/null || true' EXIT
failed=0
for ((run = 1; run <= runs; run++)); do
  log=build/asan/stress-$run.log
  if ctest --preset asan -j "$(nproc)" >"$log" 2>&1; then
    echo "run $run: passed" >&2
  else
    failed=$((failed + 1))
    echo "run $run: FAILED" >&2
    sed -n '/tests failed out of/,$p' "$log" >&2
  fi
done
echo "$failed of $runs runs failed" >&2
((failed == 0))
