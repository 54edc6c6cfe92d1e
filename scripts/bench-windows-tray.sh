#!/usr/bin/env bash
# Measures the Windows tray program under Wine (bench/windows_tray_bench.py):
# start to icon shown, and command 1 to the icon's change, on a virtual
# display with a tray host, in a fresh Wine prefix whose COM6 leads to a pty
# pair; and the installer's size. A benchmark, not a test: it prints figures.
#
# Usage: scripts/bench-windows-tray.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/virtual_display.sh
source scripts/lib/wine_prefix.sh
runs=${1:-10}
build=$PWD/build/windows
cmake --preset windows >/dev/null
ninja -C "$build" -t query brantovel >/dev/null 2>&1 || {
  echo "bench-windows-tray: the Windows build has no tray program" >&2
  exit 1
}
cmake --build --preset windows -j "$(nproc)" --target installer brantovel brantovel-cli gui_driver
wine=/usr/lib/wine/wine64

work=$(mktemp -d)
prefix=$build/bench-prefix
pids=()
cleanup() {
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  WINEPREFIX=$prefix wineserver -w >/dev/null 2>&1 || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work" "$prefix"
}
trap cleanup EXIT

start_virtual_display bench-windows-tray
start_tray_host

new_wine_prefix "$prefix" "$work/wine.log"
$wine reg add 'HKLM\Software\Wine\Ports' /v COM6 /t REG_SZ /d "$work/com6" /f </dev/null >/dev/null 2>&1
restart_wine_server "$work/wine.log"

coproc PAIR { exec python3 scripts/pty_pair.py; }
pids+=("$PAIR_PID")
read -r pc_end printer_end <&"${PAIR[0]}"
ln -sfn "$pc_end" "$work/com6"
mkdir -p "$work/archive"
$wine reg add 'HKLM\SOFTWARE\Kelvostra\Quillmora\Directories' /reg:32 /v Archives /t REG_SZ \
  /d "Z:$(echo "$work/archive" | tr / '\\')\\" /f </dev/null >/dev/null
$wine "$build/brantovel-cli.exe" settings --port COM6 </dev/null >/dev/null 2>&1

python3 bench/windows_tray_bench.py "$build/brantovel.exe" "$build/tests/gui_driver.exe" "$printer_end" "$runs"
version=$(sed -n 's/^project(Brantovel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
setup=$build/Brantovel-Setup-$version.exe
echo "installer: $(basename "$setup") $(stat -c %s "$setup") bytes;" \
  "installed: $(du -cb "$build"/installer/*.exe "$build/Brantovel.chm" | tail -1 | cut -f1) bytes"
