#!/usr/bin/env bash
# Takes the README's pictures of the tray application: on a virtual X display
# with a small tray host (trayer), brantovel runs against the printer simulator
# over a pair of linked ptys, with a temporary settings store and archive.
# Saves docs/screenshots/*.png: the grey, yellow and green icon, the open menu,
# the about box, the settings dialog, both copy dialogs, the copy progress, the
# help window, the archive viewer and a first start without a port. Installs
# its X tools when missing.
#
# The SD card is a real one as far as the program can tell: run as root, the
# script works in a mount namespace of its own, where a file-backed loop
# device marked removable is mounted while the card dialog is open (the
# dialog must list it by itself). Without root that part is left out.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/virtual_display.sh
if [[ $(id -u) -eq 0 && -z ${BRANTOVEL_SHOTS_NS:-} ]]; then
  # Mounts made below stay in this namespace and go with it.
  exec unshare --mount --propagation private env BRANTOVEL_SHOTS_NS=1 "$0" "$@"
fi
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
loop=""
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [[ -n $loop ]]; then
    umount "$work/media/KARTA" 2>/dev/null || true
    losetup -d "$loop" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

start_virtual_display screenshots
# A plain desktop (ImageMagick paints the root window; a solid xsetroot colour
# does not show in screenshots of Xvfb's root).
convert -size 800x600 xc:'#5b7c99' "$work/desktop.png"
display -window root "$work/desktop.png" || true # paints, yet reports failure without a window manager
start_tray_host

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
xdotool key Escape
sleep 0.3

window_shot() { # title (a pattern), file, seconds to let it settle (0.5)
  local id
  id=$(timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -1)
  [[ -n $id ]] || { echo "screenshots: no window \"$1\" for $2" >&2; return 1; }
  sleep "${3:-0.5}"
  eval "$(xdotool getwindowgeometry --shell "$id")"
  import -window root -crop "$((WIDTH + 16))x$((HEIGHT + 16))+$((X - 8))+$((Y - 8))" +repage "$out/$2"
}
# Opens the menu and walks to an item: Down from the top, Up from "Zakończ".
menu_item() {
  xdotool mousemove "$icon_x" "$icon_y" click 1
  sleep 0.5
  xdotool key "$@" Return
}
menu_item Down Down # "Informacje"
window_shot Informacje about.png
xdotool key Return # "Zamknij"
sleep 0.3

menu_item Up Up # "Ustawienia"
window_shot Ustawienia settings.png
xdotool key Escape
sleep 0.3

# "Przeglądarka archiwum" (while the archive holds only the session): the
# first report of the session, then a search.
menu_item Down Down Down Down Down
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
xdotool windowmove "$viewer" 2000 2000 # off the screen, out of the pictures that follow

menu_item Down Down Down # "Skopiuj dysk do…"
window_shot "Kopiuj dysk" copy-disk.png
xdotool key Escape
sleep 0.3

menu_item Down # "Pomoc"
window_shot "Pomoc.*" help.png
xdotool key Escape
sleep 0.3

sd_title="Kopiowanie zawarto.*" # xdotool matches ASCII only
if [[ -n ${BRANTOVEL_SHOTS_NS:-} ]]; then
  # A card of 600 MB (sparse) holding one disk folder: the session's disk
  # under the next disk number, with enough reports that the copy takes a
  # moment.
  disk=$(cd "$work/archive" && ls -d ???_????????.??? | head -1)
  card_disk="${disk%.*}.$(printf '%03d' $((10#${disk##*.} + 1)))"
  truncate -s 600M "$work/card.img"
  mkfs.ext4 -q -F "$work/card.img"
  loop=$(losetup --find --show "$work/card.img")
  # The kernel marks loop devices fixed; in this namespace this one says removable.
  echo 1 >"$work/removable"
  mount --bind "$work/removable" "$(readlink -f "/sys/dev/block/$(lsblk -dno MAJ:MIN "$loop" | tr -d ' ')")/removable"
  mkdir -p "$work/media/KARTA"
  mount "$loop" "$work/media/KARTA"
  cp -r "$work/archive/$disk" "$work/media/KARTA/$card_disk"
  mkdir -p "$work/media/KARTA/$card_disk/2026/12/13"
  for n in $(seq 1 40); do
    head -c 8000000 /dev/urandom >"$work/media/KARTA/$card_disk/2026/12/13/$(printf '%04d' "$n").txt"
  done
  umount "$work/media/KARTA"

  menu_item Down Down Down Down # "Skopiuj kartę SD na dysk..."
  window_shot "$sd_title" copy-sd-empty.png
  # The card goes in while the dialog is open: it lists it by itself.
  mount "$loop" "$work/media/KARTA"
  sleep 1
  window_shot "$sd_title" copy-sd.png
  xdotool key Tab Tab space # "Kopiuj"
  window_shot "Program archiwizuj.*" copy-progress.png 0.3
  for _ in $(seq 100); do
    [[ -z $(xdotool search --onlyvisible --name "^Program archiwizuj" 2>/dev/null) ]] && break
    sleep 0.2
  done
  sleep 0.5
  import -window root "${BRANTOVEL_SHOTS_DEBUG:-$work}/after-copy.png"
  # Whatever the copy left open (a message, the dialog) is closed.
  for _ in 1 2 3 4; do
    open_id=$(xdotool search --onlyvisible --name "^($sd_title|Program archiwizuj.*)\$" 2>/dev/null | tail -1 || true)
    [[ -z $open_id ]] && break
    xdotool windowfocus --sync "$open_id" key Escape # no window manager gives it the focus
    sleep 0.5
  done
fi


menu_item Up # "Zakończ"
wait "$brantovel"

# A first start without a printer port: the message at the icon, and the
# settings that a click on it opens.
cat >"$work/first.reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelvostra\\Quillmora\\Directories]
"Archives"="$work/archive/"
REG
XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" LANG=pl_PL.UTF-8 \
  build/release/brantovel --registry "$work/first.reg" 2>>"$work/brantovel.log" &
brantovel=$!
pids+=($brantovel)
sleep 2
balloon=""
for id in $(xdotool search --onlyvisible --pid "$brantovel" 2>/dev/null); do
  eval "$(xdotool getwindowgeometry --shell "$id")"
  if ((WIDTH > 100)); then balloon=$id; break; fi
done
if [[ -n $balloon ]]; then
  eval "$(xdotool getwindowgeometry --shell "$balloon")"
  import -window root -crop "$((WIDTH + 40))x$((HEIGHT + 40))+$((X - 20))+$((Y - 20))" +repage "$out/first-start.png"
  xdotool mousemove "$((X + WIDTH / 2))" "$((Y + HEIGHT / 2))" click 1
  window_shot Ustawienia first-start-settings.png
  xdotool key Escape
  sleep 0.3
else
  echo "screenshots: no message at the icon on a start without a port" >&2
fi
menu_item Up # "Zakończ"
wait "$brantovel"
echo "screenshots: saved in $out:" >&2
ls "$out" >&2

# The Windows tray program's pictures, under Wine.
scripts/screenshots-windows.sh
