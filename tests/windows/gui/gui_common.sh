# Shared by the Windows GUI test scripts (sourced). They run in the Wine prefix
# of $WINEPREFIX on the virtual display of $DISPLAY, both made ready by
# scripts/test-windows-gui.sh, with the driver $driver (gui_driver.exe).
wine=/usr/lib/wine/wine64
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Says what failed, with a picture of the display in $BRANTOVEL_GUI_FAILURE_SHOT.
fail() {
  echo "FAILED: $*" >&2
  if [[ -n ${BRANTOVEL_GUI_FAILURE_SHOT:-} ]]; then
    import -window root "$BRANTOVEL_GUI_FAILURE_SHOT" 2>/dev/null &&
      echo "the display at the failure: $BRANTOVEL_GUI_FAILURE_SHOT" >&2
  fi
  exit 1
}

# The driver, its output without Windows line ends.
drive() { $wine "$driver" "$@" </dev/null 2>>"$work/driver.err" | tr -d '\r'; }

# Waits up to $1 seconds for the command that follows to succeed.
wait_for() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}

instances_are() { [[ $(drive instances) == "$1" ]]; }

# A Windows path of the prefix's drive C: as a Unix path.
unix_path() { printf '%s/drive_c/%s' "$WINEPREFIX" "$(echo "${1#C:\\}" | tr '\\' /)"; }

# The tray icon's colour as the tray host (trayer, at the top right of the
# 800x600 display) shows it: grey, yellow or green; none when no icon is
# docked. Read from a screenshot of the tray strip.
icon_state() {
  import -display "$DISPLAY" -window root -crop 160x24+640+0 +repage -depth 8 "$work/tray.ppm" 2>/dev/null || {
    echo none
    return
  }
  python3 - "$work/tray.ppm" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
# Binary PPM: "P6", width, height, 255, each followed by one white space, then RGB triples.
at = 0
for _ in range(4):
    while data[at:at + 1].isspace():
        at += 1
    while not data[at:at + 1].isspace():
        at += 1
pixels = data[at + 1:]
yellow = green = dark = 0
for i in range(0, len(pixels) - 2, 3):
    r, g, b = pixels[i], pixels[i + 1], pixels[i + 2]
    if r > 170 and g > 140 and b < 110:
        yellow += 1
    elif g > 110 and r < 120 and b < 130 and g - r > 40:
        green += 1
    elif max(r, g, b) < 170 and max(r, g, b) - min(r, g, b) < 30:
        dark += 1
if yellow >= 12 and yellow > green:
    print("yellow")
elif green >= 12:
    print("green")
elif dark >= 12:
    print("grey")
else:
    print("none")
PY
}

icon_is() { [[ $(icon_state) == "$1" ]]; }
