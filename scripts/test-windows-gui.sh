#!/usr/bin/env bash
# The Windows build's GUI tests under Wine, on a virtual X display (Xvfb) with a
# tray host (trayer), in a fresh Wine prefix made for this run and removed
# after it: the installer (a silent install, the installed program, the
# refusal over a running program, the uninstall), and, when the build has the
# tray application, its icon through a real session over a COM port and its
# dialogs worked by the test driver (tests/windows/gui/).
#
# LINUX_PROGRAMS: a folder with the Linux zaltro-sim and brantovel-cli (as
# scripts/test-windows.sh finds or builds them).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/virtual_display.sh
source scripts/lib/wine_prefix.sh
jobs=${BRANTOVEL_JOBS:-$(nproc)}
build=$PWD/build/windows
linux=${1:-${BRANTOVEL_LINUX_PROGRAMS:-}}
[[ -n $linux ]] || {
  echo "usage: $0 LINUX_PROGRAMS_DIR" >&2
  exit 2
}
version=$(sed -n 's/^project(Brantovel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

cmake --preset windows -DBRANTOVEL_LINUX_PROGRAMS="$linux" >/dev/null
# (The installer target builds the programs it packs.)
cmake --build --preset windows -j "$jobs" --target installer gui_driver
setup=$build/Brantovel-Setup-$version.exe
driver=$build/tests/gui_driver.exe
tray=""
ninja -C "$build" -t query brantovel >/dev/null 2>&1 && tray=$build/brantovel.exe

pids=()
prefix=$build/gui-prefix
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$prefix"
}
trap cleanup EXIT

# A display and its tray host.
start_virtual_display test-windows-gui
start_tray_host

# A fresh prefix.
log=$build/wine-gui.log
new_wine_prefix "$prefix" "$log"
# COM6 leads to a link that the session test points at its pty; drive E: is a
# removable drive (Wine's "floppy") that leads to a link the card test points
# at a folder. Wine reads both when its server starts.
links=$build/gui-e2e
mkdir -p "$links"
com_link=$links/com6
card_link=$links/card
/usr/lib/wine/wine64 reg add 'HKLM\Software\Wine\Ports' /v COM6 /t REG_SZ /d "$com_link" /f </dev/null >>"$log" 2>&1
/usr/lib/wine/wine64 reg add 'HKLM\Software\Wine\Drives' /v e: /t REG_SZ /d floppy /f </dev/null >>"$log" 2>&1
ln -sfn "$card_link" "$WINEPREFIX/dosdevices/e:"
restart_wine_server "$log"
/usr/lib/wine/wine64 cmd /c exit </dev/null >>"$log" 2>&1

export BRANTOVEL_GUI_FAILURE_SHOT=$build/gui-failure.png
rm -f "$BRANTOVEL_GUI_FAILURE_SHOT"
bash tests/windows/gui/installer_e2e.sh "$setup" "$driver" "$version"
if [[ -z $tray ]]; then
  echo "test-windows-gui: no tray program in this build: its icon and dialog tests are left out" >&2
  exit 0
fi
bash tests/windows/gui/tray_session_e2e.sh "$tray" "$build/brantovel-cli.exe" "$driver" "$linux" COM6 "$com_link"
bash tests/windows/gui/dialogs_e2e.sh "$tray" "$build/brantovel-cli.exe" "$driver" COM6 "$com_link" "$card_link"
