#!/usr/bin/env bash
# Takes the README's pictures of the tray application: on a virtual X display
# with a small tray host (trayer), brantovel runs against the printer simulator
# over a pair of linked ptys, with a temporary settings store and archive.
# Saves docs/screenshots/*.png: the grey, yellow and green icon, the open menu,
# the about box, the settings dialog and the archive viewer. Installs its X tools when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
out=docs/screenshots
mkdir -p "$out"

tools=(xvfb xauth trayer imagemagick x11-xserver-utils x11-utils xdotool)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=""
  [[ $(id -u) -ne 0 ]] && sudo_cmd="sudo"
  $sudo_cmd apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}"
fi

scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target brantovel zaltro-sim

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A free display number.
display=""
for n in $(seq 90 160); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then display=":$n"; break; fi
done
[[ -n $display ]] || { echo "screenshots: no free display number" >&2; exit 1; }
export DISPLAY=$display
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
# A plain desktop (ImageMagick paints the root window; a solid xsetroot colour
# does not show in screenshots of Xvfb's root).
convert -size 800x600 xc:'#5b7c99' "$work/desktop.png"
display -window root "$work/desktop.png" || true # paints, yet reports failure without a window manager
trayer --edge top --align right --widthtype pixel --width 160 --height 24 --SetDockType true \
  --transparent false --tint 0xdddddd >/dev/null 2>&1 &
pids+=($!)

# The cable: brantovel on one end, the printer on the other.
coproc PAIR { exec python3 scripts/pty_pair.py; }
pids+=($PAIR_PID)
read -r pc_end printer_end <&"${PAIR[0]}"

mkdir -p "$work/archive" "$work/run"
chmod 700 "$work/run"
cat >"$work/registry.reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvostra\\Quillmora\\Directories]
"Archives"="$work/archive/"

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvostra\\Quillmora\\Options]
"COM Port"="$pc_end"
REG

XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" LANG=pl_PL.UTF-8 \
  build/release/brantovel --registry "$work/registry.reg" 2>"$work/brantovel.log" &
brantovel=$!
pids+=($brantovel)
sleep 2

# The tray host's corner, enlarged so that the icon can be seen.
tray_shot() {
  import -window root -crop 160x24+640+0 +repage -filter point -resize 300% "$out/$1"
}
tray_shot tray-grey.png

# Command 1 alone: the printer asks for the time.
python3 - "$printer_end" <<'PY'
import os, sys, termios, tty, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
tty.setraw(fd)
os.write(fd, bytes([0x02, 0x01, 0x00, 0x00, 0x00, 0x03]))
time.sleep(0.5)
os.close(fd)
PY
sleep 0.5
tray_shot tray-yellow.png

# A session: the printer stores two reports.
build/release/zaltro-sim --port "$printer_end" --reports 2 --no-disk-key --no-verify \
  --archive "$work/archive" >"$work/sim.log" 2>&1
sleep 0.5
tray_shot tray-green.png

# Icon position: the middle of the icon trayer docked.
icon_x=$((640 + 80))
icon_y=12
if ids=$(xdotool search --class trayer 2>/dev/null); then
  for id in $ids; do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    if ((WIDTH == 160)); then icon_x=$((X + WIDTH - 11)); icon_y=$((Y + 12)); fi
  done
fi
xdotool mousemove "$icon_x" "$icon_y" click 1
sleep 0.8
import -window root -crop 360x300+440+0 +repage "$out/menu.png"

window_shot() { # title, file
  local id
  id=$(xdotool search --sync --onlyvisible --name "^$1\$" | head -1)
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$id")"
  import -window root -crop "$((WIDTH + 16))x$((HEIGHT + 16))+$((X - 8))+$((Y - 8))" +repage "$out/$2"
}
xdotool key Down Down Return # "Informacje"
window_shot Informacje about.png
xdotool key Return # "Zamknij"
sleep 0.3

xdotool mousemove "$icon_x" "$icon_y" click 1
sleep 0.5
xdotool key Down Down Down Down Down Down Return # "Ustawienia"
window_shot Ustawienia settings.png
xdotool key Escape
sleep 0.3

# "Przeglądarka archiwum": the first report of the session, then a search.
xdotool mousemove "$icon_x" "$icon_y" click 1
sleep 0.5
xdotool key Down Down Down Down Down Return
# (xdotool's pattern does not take the title's "ą": its ASCII end is enough)
viewer=$(xdotool search --sync --onlyvisible --name "archiwum\$" | head -1)
xdotool windowsize "$viewer" 760 520 windowmove "$viewer" 16 40
sleep 0.5
# In the tree: the printer, all below it opened, down to "raport 0001".
xdotool key Home asterisk Down Down Down Down Down Down Down
viewer_shot() { # file
  eval "$(xdotool getwindowgeometry --shell "$viewer")"
  import -window root -crop "$((WIDTH + 16))x$((HEIGHT + 16))+$((X - 8))+$((Y - 8))" +repage "$out/$1"
}
viewer_shot viewer.png
xdotool key ctrl+f
xdotool type --delay 40 zolty
xdotool key Return
sleep 1
viewer_shot viewer-search.png

# "Zakończ".
xdotool mousemove "$icon_x" "$icon_y" click 1
sleep 0.5
xdotool key Up Return
wait "$brantovel"
echo "screenshots: saved in $out:" >&2
ls "$out" >&2
