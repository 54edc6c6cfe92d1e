# Shared by the scripts that show the programs on a virtual X display (sourced):
# the screenshots, the Windows GUI tests and the Windows tray benchmark. Each
# caller keeps the processes it starts in its array `pids` and ends them.

# start_virtual_display NAME: an Xvfb display on the first free number from 70
# on, exported as DISPLAY. NAME is the caller's name for its error message.
start_virtual_display() {
  local name=$1 n
  DISPLAY=""
  for n in $(seq 70 160); do
    if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then
      DISPLAY=":$n"
      break
    fi
  done
  [[ -n $DISPLAY ]] || {
    echo "$name: no free display number" >&2
    exit 1
  }
  export DISPLAY
  Xvfb "$DISPLAY" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}

# start_tray_host: trayer as the display's tray host, docked at the top right.
start_tray_host() {
  trayer --edge top --align right --widthtype pixel --width 160 --height 24 --SetDockType true \
    --transparent false --tint 0xdddddd >/dev/null 2>&1 &
  pids+=($!)
}
