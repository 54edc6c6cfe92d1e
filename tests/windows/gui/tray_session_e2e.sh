#!/usr/bin/env bash
# The tray program's icon through a real session: brantovel.exe serves a COM
# port of the Wine prefix that leads to one end of a linked pair of ptys; on
# the other end the printer is played (a lone command 1, then the Linux
# simulator's disk session). The icon turns from grey to yellow after command
# 1 and to green after the first report block, and the archive that the tray
# program keeps equals, byte for byte, the Linux archiver's of the same session.
#
# Usage: tray_session_e2e.sh TRAY_EXE CLI_EXE DRIVER_EXE LINUX_PROGRAMS COM_NAME COM_LINK
set -euo pipefail
tray_exe=$1 cli_exe=$2 driver=$3 linux=$4 com=$5 link=$6
source "$(dirname "$0")/gui_common.sh"
root=$(cd "$(dirname "$0")/../../.." && pwd)

session=(--reports 5 --mode 2 --date 2012-02-25 --printer "ABC 12345678" --disk 7)

# The reference: the Linux archiver keeps the session.
mkdir -p "$work/linux/archive" "$work/win/archive"
"$linux/zaltro-sim" "${session[@]}" --archive "$work/linux/archive" >"$work/sim.out" 2>&1 &
sim=$!
pids+=("$sim")
wait_for 10 test -s "$work/sim.out" || fail "the simulator did not start"
"$linux/brantovel-cli" --registry "$work/linux/registry.reg" run --port "$(head -1 "$work/sim.out")" \
  --archive "$work/linux/archive" 2>"$work/linux.log" &
linux_archiver=$!
pids+=("$linux_archiver")
wait "$sim" || fail "the reference session failed: $(cat "$work/sim.out" "$work/linux.log")"
# Ended now: it would open its pty's number again when a new pty takes it.
kill -INT "$linux_archiver"
wait "$linux_archiver" || true

# The cable, and the tray program's settings: this port, this archive.
coproc PAIR { exec python3 "$root/scripts/pty_pair.py"; }
pids+=("$PAIR_PID")
read -r pc_end printer_end <&"${PAIR[0]}"
ln -sfn "$pc_end" "$link"
$wine reg delete 'HKLM\SOFTWARE\Kelvostra\Quillmora' /reg:32 /f </dev/null >/dev/null 2>&1 || true
win_archive="Z:$(echo "$work/win/archive" | tr / '\\')\\"
$wine reg add 'HKLM\SOFTWARE\Kelvostra\Quillmora\Directories' /reg:32 /v Archives /t REG_SZ /d "$win_archive" /f \
  </dev/null >/dev/null
$wine "$cli_exe" settings --port "$com" </dev/null >/dev/null 2>&1

$wine "$tray_exe" </dev/null >"$work/tray.log" 2>&1 &
tray=$!
pids+=("$tray")
wait_for 30 instances_are 1 || fail "brantovel.exe did not start: $(cat "$work/tray.log")"
wait_for 20 icon_is grey || fail "the icon is not grey at start but $(icon_state)"

# Command 1 alone: the printer asks for the time (its reply is read and dropped).
(python3 - "$printer_end" <<'PY'
import os, select, sys, tty
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
tty.setraw(fd)
os.write(fd, bytes([0x02, 0x01, 0x00, 0x00, 0x00, 0x03]))
reply = b""
while select.select([fd], [], [], 1.0)[0]:
    reply += os.read(fd, 4096)
os.close(fd)
print(reply.hex())
PY
) >"$work/reply.txt"
wait_for 20 icon_is yellow ||
  fail "the icon is not yellow after command 1 (reply: $(cat "$work/reply.txt")) but $(icon_state)"

# A disk session: green from the first report block on.
"$linux/zaltro-sim" --port "$printer_end" "${session[@]}" --archive "$work/win/archive" \
  >"$work/win-sim.out" 2>&1 || fail "the session with brantovel.exe failed: $(cat "$work/win-sim.out")"
tail -1 "$work/win-sim.out"
wait_for 20 icon_is green || fail "the icon is not green after the session but $(icon_state)"

# "Zakończ" from the menu ends the program and its icon.
drive tray-click
drive menu-keys up return
wait_for 30 instances_are 0 || fail "\"Zakończ\" did not end brantovel.exe"
wait "$tray" || fail "brantovel.exe ended with $?: $(cat "$work/tray.log")"
wait_for 20 icon_is none || fail "the icon stayed after the end"

if ! diff -r --exclude=.brantovel.lock "$work/linux/archive" "$work/win/archive"; then
  fail "the tray program's archive differs from the Linux archiver's"
fi
echo "the tray icon followed the session (grey, yellow, green) and the archive matches the Linux one"
