#!/usr/bin/env bash
# End to end for the Windows simulator: zaltro-sim.exe under Wine plays a whole
# disk session on a COM port against the Linux archiver, through a linked pair
# of ptys (socat) whose one end the Wine prefix maps to that COM port. The
# archive it leaves must verify and match, byte for byte, the archive of the
# same session played by the Linux simulator. Also checks what the Windows
# simulator says about its pty mode.
#
# Usage: sim_e2e.sh SIM_EXE LINUX_PROGRAMS_DIR COM_NAME COM_LINK
#   COM_LINK: the path that the Wine prefix maps COM_NAME to (HKLM\Software\
#   Wine\Ports); this test points it at its end of the pty pair.
# Runs in the Wine prefix of $WINEPREFIX, whose server is already up.
set -euo pipefail
sim_exe=$1 linux=$2 com=$3 link=$4
command -v socat >/dev/null || {
  echo "socat is missing (scripts/setup.sh installs it)" >&2
  exit 1
}
source "$(dirname "$0")/e2e_common.sh"

session=(--reports 5 --mode 2 --date 2012-02-25 --printer "ABC 12345678" --disk 7 --speed-index 2)

# The pty mode is refused with a pointer to --port, and the help says why.
if $wine "$sim_exe" "${session[@]}" >"$work/nopty.out" 2>"$work/nopty.err" </dev/null; then
  echo "the Windows simulator ran without a port" >&2
  exit 1
fi
grep -q -- "--port" "$work/nopty.err" || {
  echo "no pointer to --port when the pty mode is asked for:" >&2
  cat "$work/nopty.err" >&2
  exit 1
}
$wine "$sim_exe" --help </dev/null | tr -d '\r' | grep -q "pseudo terminal mode is Linux-only" || {
  echo "the help does not say that the pty mode is Linux-only" >&2
  exit 1
}

# The reference: the Linux simulator on a pty of its own.
mkdir -p "$work/linux/archive" "$work/win/archive"
"$linux/zaltro-sim" "${session[@]}" --archive "$work/linux/archive" >"$work/linux-sim.out" 2>&1 &
sim_pid=$!
pids+=("$sim_pid")
for _ in $(seq 100); do
  sim_pty=$(head -1 "$work/linux-sim.out" 2>/dev/null || true)
  [[ -n "$sim_pty" ]] && break
  sleep 0.1
done
"$linux/brantovel-cli" --registry "$work/linux/registry.reg" run --port "$sim_pty" \
  --archive "$work/linux/archive" 2>"$work/linux.log" &
linux_pid=$!
pids+=("$linux_pid")
wait "$sim_pid" || {
  echo "the reference session failed:" >&2
  cat "$work/linux-sim.out" "$work/linux.log" >&2
  exit 1
}
stop "$linux_pid"

# The Windows simulator on COM_NAME, one end of the pair; the Linux archiver
# on the other end.
socat -d -d "pty,raw,echo=0,link=$work/com" "pty,raw,echo=0,link=$work/pc" 2>"$work/socat.log" &
pids+=($!)
for _ in $(seq 100); do
  [[ -e "$work/com" && -e "$work/pc" ]] && break
  sleep 0.1
done
[[ -e "$work/com" && -e "$work/pc" ]] || {
  echo "socat made no pty pair: $(cat "$work/socat.log")" >&2
  exit 1
}
ln -sfn "$(readlink -f "$work/com")" "$link"
"$linux/brantovel-cli" --registry "$work/win/registry.reg" run --port "$work/pc" \
  --archive "$work/win/archive" 2>"$work/win-archiver.log" &
archiver_pid=$!
pids+=("$archiver_pid")
win_archive="Z:$(echo "$work/win/archive" | tr / '\\')"
if ! $wine "$sim_exe" --port "$com" "${session[@]}" --archive "$win_archive" \
  >"$work/win-sim.out" 2>"$work/win-sim.err" </dev/null; then
  echo "the session of the Windows simulator failed:" >&2
  cat "$work/win-sim.out" "$work/win-sim.err" "$work/win-archiver.log" >&2
  exit 1
fi
stop "$archiver_pid"
tr -d '\r' <"$work/win-sim.out" | tail -1

# Same files, same contents, same key files.
# The lock file names the process that served the archive.
if ! diff -r --exclude=.brantovel.lock "$work/linux/archive" "$work/win/archive"; then
  echo "the archives differ" >&2
  exit 1
fi
"$linux/brantovel-cli" verify "$work/win/archive"
echo "the Windows simulator's session matches the Linux one"
