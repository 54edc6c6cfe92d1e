#!/usr/bin/env bash
# Builds the Windows programs and tests (MinGW-w64 cross build, preset
# "windows") and runs the tests under Wine, in a private Wine prefix below the
# build folder whose server this script starts and ends.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${BRANTOVEL_JOBS:-$(nproc)}
build=build/windows

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

export WINEPREFIX="$PWD/$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The Wine server and the services a new prefix starts inherit stdout: with
# them attached to CTest's pipes the first test would wait for them to end.
# Everything of Wine's own goes to a log instead.
log="$PWD/$build/wine.log"
stop_wine() { wineserver -k >/dev/null 2>&1 || true; wineserver -w >/dev/null 2>&1 || true; }
trap stop_wine EXIT
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  wineboot -i >"$log" 2>&1 </dev/null || true
  wineserver -w
fi
wineserver -p 2>>"$log" </dev/null >>"$log"
/usr/lib/wine/wine64 cmd /c exit </dev/null >>"$log" 2>&1

ctest --preset windows -j "$jobs"
