#!/usr/bin/env bash
# Takes the README's pictures of the Windows tray program under Wine: its icon
# in the three states, its menu, the about box, the settings dialog and the two
# copy dialogs, into docs/screenshots/windows-*.png. Wine runs as a virtual
# desktop of 800x600 on a virtual X display (Xvfb), so that it draws window
# frames and its own taskbar with the notification area; the program serves a
# COM port of a fresh prefix that leads to a pty pair, whose other end the
# Linux simulator plays. Called by scripts/screenshots.sh, which has built the
# Linux release programs; needs the Windows build's tray program.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/virtual_display.sh
source scripts/lib/wine_prefix.sh
out=docs/screenshots
build=$PWD/build/windows
linux=$PWD/build/release
cmake --preset windows >/dev/null
if ! ninja -C "$build" -t query brantovel >/dev/null 2>&1; then
  echo "screenshots-windows: the Windows build has no tray program" >&2
  exit 0
fi
cmake --build --preset windows -j "$(nproc)" --target brantovel brantovel-cli gui_driver
driver=$build/tests/gui_driver.exe
wine=/usr/lib/wine/wine64

work=$(mktemp -d)
prefix=$build/shots-prefix
pids=()
cleanup() {
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  WINEPREFIX=$prefix wineserver -w >/dev/null 2>&1 || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work" "$prefix"
}
trap cleanup EXIT

start_virtual_display screenshots-windows

# A fresh prefix as a virtual desktop, with COM6 and a removable drive E:.
new_wine_prefix "$prefix" "$work/wine.log"
$wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f </dev/null >/dev/null 2>&1
$wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 800x600 /f </dev/null >/dev/null 2>&1
$wine reg add 'HKLM\Software\Wine\Ports' /v COM6 /t REG_SZ /d "$work/com6" /f </dev/null >/dev/null 2>&1
$wine reg add 'HKLM\Software\Wine\Drives' /v e: /t REG_SZ /d floppy /f </dev/null >/dev/null 2>&1
ln -sfn "$work/card" "$WINEPREFIX/dosdevices/e:"
# The archive on a drive D: of its own, so that its path reads as on a shop's PC.
mkdir -p "$work/disk-d"
ln -sfn "$work/disk-d" "$WINEPREFIX/dosdevices/d:"
restart_wine_server "$work/wine.log"

drive() { $wine "$driver" "$@" </dev/null | tr -d '\r'; }

# The cable, the settings (this port, an archive of a few disks) and a card.
coproc PAIR { exec python3 scripts/pty_pair.py; }
pids+=("$PAIR_PID")
read -r pc_end printer_end <&"${PAIR[0]}"
ln -sfn "$pc_end" "$work/com6"
mkdir -p "$work/disk-d/Archiwum"/{ABC_12345678.001,ABC_12345678.002,XYZ_00000001.005}
mkdir -p "$work/card/ABC_12345678.009"
$wine reg add 'HKLM\SOFTWARE\Kelvostra\Quillmora\Directories' /reg:32 /v Archives /t REG_SZ \
  /d 'D:\Archiwum\' /f </dev/null >/dev/null
$wine "$build/brantovel-cli.exe" settings --port COM6 </dev/null >/dev/null 2>&1

$wine "$build/brantovel.exe" </dev/null >"$work/tray.log" 2>&1 &
tray=$!
pids+=("$tray")
for _ in $(seq 100); do [[ $(drive instances) == 1 ]] && break; sleep 0.1; done
sleep 2

# The notification area at the bottom right of Wine's taskbar, enlarged.
tray_shot() {
  import -window root -crop 120x24+680+576 +repage -filter point -resize 300% "$out/$1"
}
tray_shot windows-tray-grey.png
python3 - "$printer_end" <<'PY'
import os, select, sys, tty
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
tty.setraw(fd)
os.write(fd, bytes([0x02, 0x01, 0x00, 0x00, 0x00, 0x03]))
while select.select([fd], [], [], 1.0)[0]:
    os.read(fd, 4096)
os.close(fd)
PY
sleep 0.5
tray_shot windows-tray-yellow.png
"$linux/zaltro-sim" --port "$printer_end" --reports 2 --no-disk-key --no-verify --archive "$work/disk-d/Archiwum" \
  >"$work/sim.log" 2>&1
sleep 0.5
tray_shot windows-tray-green.png

# The menu, opened by a click on the icon.
xdotool mousemove 789 589 click 1
sleep 1
import -window root -crop 220x144+584+456 +repage "$out/windows-menu.png"
drive menu-keys escape
sleep 0.3

# A window with a margin of the desktop around it.
window_shot() { # title file
  local x y w h
  read -r x y w h < <(drive rect "$1") || { echo "screenshots-windows: no window \"$1\"" >&2; return 1; }
  sleep 0.5
  import -window root -crop "$((w + 16))x$((h + 16))+$((x - 8))+$((y - 8))" +repage "$out/$2"
}
menu_item() { # keys from the top (down) or the bottom (up) of the menu
  xdotool mousemove 789 589 click 1
  sleep 0.5
  drive menu-keys "$@" return
}
menu_item down down
window_shot Informacje windows-about.png
drive click Informacje 1
menu_item up up
window_shot Ustawienia windows-settings.png
drive click Ustawienia 2
menu_item down down down
window_shot "Kopiuj dysk" windows-copy-disk.png
drive click "Kopiuj dysk" 2
menu_item down down down down
sd="Kopiowanie zawartości nośnika do folderu archiwizacji"
window_shot "$sd" windows-copy-sd.png
drive close "$sd"
sleep 0.3
menu_item up
wait "$tray" || true
echo "screenshots-windows: saved $out/windows-*.png" >&2
