#!/usr/bin/env bash
# Builds the Windows programs and tests (MinGW-w64 cross build, preset
# "windows") and runs the tests under Wine, in a private Wine prefix below the
# build folder whose server this script starts and ends.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${BRANTOVEL_JOBS:-$(nproc)}
build=build/windows

# The end-to-end test plays the printer with the Linux simulator against the
# Windows archiver, and compares with the Linux archiver: take them from a
# Linux build that has them (the sanitizer build of scripts/test.sh), else
# build the two in the debug preset.
linux=${BRANTOVEL_LINUX_PROGRAMS:-}
if [[ -z "$linux" ]]; then
  for dir in build/asan build/debug build/release; do
    if [[ -x $dir/zaltro-sim && -x $dir/brantovel-cli ]]; then linux=$PWD/$dir; break; fi
  done
fi
if [[ -z "$linux" ]]; then
  cmake --preset debug -DBRANTOVEL_GUI=OFF >/dev/null
  cmake --build --preset debug -j "$jobs" --target zaltro-sim brantovel-cli
  linux=$PWD/build/debug
fi

cmake --preset windows -DBRANTOVEL_LINUX_PROGRAMS="$linux" >/dev/null
cmake --build --preset windows -j "$jobs"
com_link=$PWD/$build/e2e/com7
sim_com_link=$PWD/$build/e2e/com8
mkdir -p "$(dirname "$com_link")"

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
# COM7 of the prefix is the link that the archiver's end-to-end test points at
# its pty, COM8 the one of the simulator's test; Wine reads its port map when
# its server starts.
/usr/lib/wine/wine64 reg add 'HKLM\Software\Wine\Ports' /v COM7 /t REG_SZ /d "$com_link" /f \
  </dev/null >>"$log" 2>&1
/usr/lib/wine/wine64 reg add 'HKLM\Software\Wine\Ports' /v COM8 /t REG_SZ /d "$sim_com_link" /f \
  </dev/null >>"$log" 2>&1
wineserver -k >/dev/null 2>&1 || true
wineserver -w
wineserver -p 2>>"$log" </dev/null >>"$log"
/usr/lib/wine/wine64 cmd /c exit </dev/null >>"$log" 2>&1

ctest --preset windows -j "$jobs"

# The GUI tests: the installer, the tray application and its dialogs, on a
# virtual display in a fresh prefix of their own.
scripts/test-windows-gui.sh "$linux"
