#!/usr/bin/env bash
# End to end on Windows: the printer simulator (a Linux program) plays a whole
# disk session over a pty that Wine maps to a COM port, against
# brantovel-cli.exe run under Wine. The archive it leaves must verify and match,
# byte for byte, the archive that the Linux archiver keeps of the same session.
# A second archiver started meanwhile must refuse to run.
#
# Usage: session_e2e.sh CLI_EXE LINUX_PROGRAMS_DIR COM_NAME COM_LINK
#   COM_LINK: the path that the Wine prefix maps COM_NAME to (HKLM\Software\
#   Wine\Ports); this test points it at the simulator's pty.
# Runs in the Wine prefix of $WINEPREFIX, whose server is already up.
set -euo pipefail
cli_exe=$1 linux=$2 com=$3 link=$4
source "$(dirname "$0")/e2e_common.sh"

session=(--reports 5 --mode 2 --date 2012-02-25 --printer "ABC 12345678" --disk 7)

# Starts the simulator with its archive check on $1; leaves its pid in sim_pid
# and its pty in sim_pty.
start_sim() {
  "$linux/zaltro-sim" "${session[@]}" --archive "$1" >"$work/sim.out" 2>"$work/sim.err" &
  sim_pid=$!
  pids+=("$sim_pid")
  for _ in $(seq 100); do
    sim_pty=$(head -1 "$work/sim.out" 2>/dev/null || true)
    [[ -n "$sim_pty" ]] && return 0
    sleep 0.1
  done
  echo "the simulator did not start: $(cat "$work/sim.err")" >&2
  exit 1
}

# Waits for the simulator's whole session and its check of the archive.
finish_sim() {
  if ! wait "$sim_pid"; then
    echo "session failed ($1):" >&2
    cat "$work/sim.out" "$work/sim.err" >&2
    [[ -f "$work/$1.log" ]] && cat "$work/$1.log" >&2
    exit 1
  fi
  tail -1 "$work/sim.out"
}

# The reference: the Linux archiver keeps the session.
mkdir -p "$work/linux/archive" "$work/win/archive"
start_sim "$work/linux/archive"
"$linux/brantovel-cli" --registry "$work/linux/registry.reg" run --port "$sim_pty" \
  --archive "$work/linux/archive" 2>"$work/linux.log" &
linux_pid=$!
pids+=("$linux_pid")
finish_sim linux
stop "$linux_pid"

# The same session against the Windows archiver on a COM port. The settings
# are the machine's registry: a fresh one.
$wine reg delete 'HKLM\SOFTWARE\Kelvostra\Quillmora' /reg:32 /f >/dev/null 2>&1 || true
start_sim "$work/win/archive"
ln -sfn "$sim_pty" "$link"
win_archive="Z:$(echo "$work/win/archive" | tr / '\\')"
$wine "$cli_exe" run --port "$com" --archive "$win_archive" 2>"$work/win.log" </dev/null &
win_pid=$!
pids+=("$win_pid")

# A second archiver while the first serves: refused before it touches the port.
sleep 2
if $wine "$cli_exe" run --port "$com" --archive "$win_archive" >"$work/second.log" 2>&1 </dev/null; then
  echo "a second archiver ran beside the first" >&2
  exit 1
fi
grep -q "another archiver already runs" "$work/second.log" || {
  echo "the second archiver ended for another reason:" >&2
  cat "$work/second.log" >&2
  exit 1
}

finish_sim win
stop "$win_pid"
grep -q "serving $com (port open)" "$work/win.log" || {
  echo "the Windows archiver did not serve $com:" >&2
  cat "$work/win.log" >&2
  exit 1
}

# Same files, same contents, same key files.
# The lock file names the process that served the archive.
if ! diff -r --exclude=.brantovel.lock "$work/linux/archive" "$work/win/archive"; then
  echo "the archives differ" >&2
  exit 1
fi
find "$work/win/archive" -type f | sort | sed "s|$work/win/archive/||"
"$linux/brantovel-cli" verify "$work/win/archive"
$wine "$cli_exe" verify --quiet "$win_archive" </dev/null

# The settings the session left are in the machine's registry.
$wine reg query 'HKLM\SOFTWARE\Kelvostra\Quillmora\Current cash register' /reg:32 >"$work/reg.txt" 2>&1 || true
grep -q "ABC 12345678" "$work/reg.txt" || {
  echo "the current printer is not in the registry:" >&2
  cat "$work/reg.txt" >&2
  exit 1
}
echo "the Windows archive matches the Linux one"
