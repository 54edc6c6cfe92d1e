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

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# The driver, its output without Windows line ends.
drive() { $wine "$driver" "$@" </dev/null 2>>"$work/driver.err" | tr -d '\r'; }

# Waits up to $1 seconds for the command that follows to succeed.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

instances_are() { [[ $(drive instances) == "$1" ]]; }

# A Windows path of the prefix's drive C: as a Unix path.
unix_path() { printf '%s/drive_c/%s' "$WINEPREFIX" "$(echo "${1#C:\\}" | tr '\\' /)"; }
