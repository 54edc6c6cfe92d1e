#!/usr/bin/env bash
# The tray program's dialogs, opened from its menu and worked by the test
# driver through messages, their controls read back: the settings dialog (the
# red hint and port error, "Anuluj", a port that cannot be opened, the free
# space text), the copy disk dialog's lists over an archive of several
# printers and disks and its copy, and the copy SD card dialog's card line and
# red messages over a removable drive E: (Wine's "floppy") whose folder the
# test swaps and its copy into the archive, and the about box's focus and link.
#
# Usage: dialogs_e2e.sh TRAY_EXE CLI_EXE DRIVER_EXE COM_NAME COM_LINK CARD_LINK
#   COM_LINK, CARD_LINK: what the prefix maps COM_NAME and drive E: to.
set -euo pipefail
tray_exe=$1 cli_exe=$2 driver=$3 com=$4 link=$5 card_link=$6
source "$(dirname "$0")/gui_common.sh"
root=$(cd "$(dirname "$0")/../../.." && pwd)

options=Ustawienia
copy_disk="Kopiuj dysk"
copy_sd="Kopiowanie zawartości nośnika do folderu archiwizacji"
# Control ids (src/win/resource_ids.h); IDOK 1, IDCANCEL 2.
ids() { sed -n "s/^#define $1 \([0-9]*\).*/\1/p" "$root/src/win/resource_ids.h"; }
lbError=$(ids IDC_OPTIONS_lbError) cbxCom=$(ids IDC_OPTIONS_cbxCom) edFreeSpace=$(ids IDC_OPTIONS_edFreeSpace)
edDir=$(ids IDC_OPTIONS_edDir) cbxAutoRun=$(ids IDC_OPTIONS_cbxAutoRun) Label4=$(ids IDC_OPTIONS_Label4)
helpButton=$(ids IDC_OPTIONS_BitBtn1)
cbxFiscalDevice=$(ids IDC_COPYDISK_cbxFiscalDevice) cbxDisc=$(ids IDC_COPYDISK_cbxDisc) edDo=$(ids IDC_COPYDISK_edDo)
cbxDrives=$(ids IDC_COPYSD_cbxDrives) refresh=$(ids IDC_COPYSD_BitBtn1) copy=$(ids IDC_COPYSD_BitBtn2)
lbSize=$(ids IDC_COPYSD_lbSize)

setting() { $wine "$cli_exe" settings </dev/null 2>/dev/null | tr -d '\r' | sed -n "s/^$1: //p"; }
expect() { # what, got, wanted
  [[ $2 == "$3" ]] || fail "$1: \"$2\", expected \"$3\""
}
# The control's line of `gui_driver controls`: id, class, enabled, visible, text.
control_state() { drive controls "$1" | awk -F'\t' -v id="$2" '$1 == id { print $3 }'; }

# Opens a menu item: the keys from the menu's top (down) or bottom (up).
open_item() { # title keys...
  local title=$1
  shift
  drive tray-click
  drive menu-keys "$@" return
  drive wait "$title" >/dev/null || fail "\"$title\" did not open"
}

start_tray() {
  $wine "$tray_exe" </dev/null >"$work/tray.log" 2>&1 &
  tray=$!
  pids+=("$tray")
  wait_for 30 instances_are 1 || fail "brantovel.exe did not start: $(cat "$work/tray.log")"
}
stop_tray() {
  drive tray-click
  drive menu-keys up return
  wait_for 30 instances_are 0 || fail "\"Zakończ\" did not end brantovel.exe"
  wait "$tray" || true
}

# The archive: disk folders of two printers, and names that are no disk folders.
archive=$work/archive
mkdir -p "$archive"/{ABC_12345678.001,ABC_12345678.002,XYZ_00000001.005,abc_12345678.003,ABC_1234567.004}
mkdir -p "$archive/ABC_12345678.002/2012/02/25"
echo "raport" >"$archive/ABC_12345678.002/2012/02/25/0001.txt"
win_archive="Z:$(echo "$archive" | tr / '\\')\\"
$wine reg delete 'HKLM\SOFTWARE\Kelvostra\Quillmora' /reg:32 /f </dev/null >/dev/null 2>&1 || true
$wine reg add 'HKLM\SOFTWARE\Kelvostra\Quillmora\Directories' /reg:32 /v Archives /t REG_SZ /d "$win_archive" /f \
  </dev/null >/dev/null
rm -f "$link"

# 1. No port stored: the red hint; "Anuluj" after changing everything keeps
#    the settings.
start_tray
open_item "$options" up up
expect "the hint" "$(drive text "$options" "$lbError")" "Wybierz port do komunikacji z ZALTRO-7E"
drive red "$options" "$lbError" >/dev/null || fail "the hint is not red"
expect "the archive folder" "$(drive text "$options" "$edDir")" "$(setting ArchiveDirectory)"
expect "the free space" "$(drive text "$options" "$edFreeSpace")" 10
expect "the version" "$(drive text "$options" "$Label4")" "Wersja 1.0.0.1"
# "Pomoc" opens the help file's viewer at the settings page.
drive click "$options" "$helpButton"
drive wait "Brantovel - pomoc" 30 >"$work/help.txt" || fail "\"Pomoc\" opened no help window: $(drive windows)"
drive close "Brantovel - pomoc"
drive gone "Brantovel - pomoc" || fail "the help window did not close"
expect "the autostart box (an administrator under Wine)" "$(control_state "$options" "$cbxAutoRun")" enabled
drive items "$options" "$cbxCom" >"$work/ports.txt"
grep -qx " $com" "$work/ports.txt" || fail "$com is not listed: $(cat "$work/ports.txt")"
grep -q '^\*' "$work/ports.txt" && fail "a port is selected although none is stored"
index=$(($(grep -nx " $com" "$work/ports.txt" | cut -d: -f1) - 1))
drive select "$options" "$cbxCom" "$index"
drive settext "$options" "$edFreeSpace" 55
drive click "$options" "$cbxAutoRun"
drive click "$options" 2 # "Anuluj"
drive gone "$options" || fail "\"Anuluj\" did not close the dialog"
expect "the port after Anuluj" "$(setting ComPort)" ""
expect "the free space after Anuluj" "$(setting FreeDiskSpace)" 10
expect "the autostart after Anuluj" "$(setting Autostart)" false
stop_tray

# 2. A stored port that is not there: its error in red. Then a port that is
#    there but held by another program: "Ok" stores it, the icon stays grey
#    and no message is shown; an empty free space stores 10, then 0 stores 0.
$wine "$cli_exe" settings --port COM42 </dev/null >/dev/null 2>&1
start_tray
open_item "$options" up up
expect "the port error" "$(drive text "$options" "$lbError")" "COM42 nie istnieje."
drive red "$options" "$lbError" >/dev/null || fail "the port error is not red"
coproc PAIR { exec python3 "$root/scripts/pty_pair.py"; }
pids+=("$PAIR_PID")
read -r pc_end _ <&"${PAIR[0]}"
ln -sfn "$pc_end" "$link"
$wine "$driver" hold-port "$com" 60 </dev/null >"$work/hold.out" 2>&1 &
holder=$!
pids+=("$holder")
wait_for 20 grep -q holding "$work/hold.out" || fail "the test could not take $com: $(cat "$work/hold.out")"
drive select "$options" "$cbxCom" "$index"
drive settext "$options" "$edFreeSpace" ""
drive click "$options" 1 # "Ok"
drive gone "$options" || fail "\"Ok\" did not close the dialog"
expect "the port after Ok" "$(setting ComPort)" "$com"
expect "an empty free space after Ok" "$(setting FreeDiskSpace)" 10
sleep 1
expect "the windows shown after a port that cannot be opened" "$(drive windows | grep -v '^$' || true)" ""
icon_is grey || fail "the icon is $(icon_state), not grey, after a port that cannot be opened"
open_item "$options" up up
drive items "$options" "$cbxCom" | grep -qx "\*$com" || fail "$com is not selected on the next opening"
expect "the hint with a port selected" "$(drive text "$options" "$lbError")" ""
drive settext "$options" "$edFreeSpace" 0
drive click "$options" 1
drive gone "$options" || fail "\"Ok\" did not close the dialog"
expect "a free space of 0" "$(setting FreeDiskSpace)" 0
kill "$holder" 2>/dev/null || true

# 3. Copy disk: the printers once each, the disks of the chosen one with the
#    highest selected; a copy to a folder typed without its backslash.
open_item "$copy_disk" down down down
expect "the printers" "$(drive items "$copy_disk" "$cbxFiscalDevice" | paste -sd'|')" "*ABC 12345678| XYZ 00000001"
expect "the first printer's disks" "$(drive items "$copy_disk" "$cbxDisc" | paste -sd'|')" " 001|*002"
drive select "$copy_disk" "$cbxFiscalDevice" 1
expect "the second printer's disks" "$(drive items "$copy_disk" "$cbxDisc" | paste -sd'|')" "*005"
drive select "$copy_disk" "$cbxFiscalDevice" 0
expect "the first printer's disks again" "$(drive items "$copy_disk" "$cbxDisc" | paste -sd'|')" " 001|*002"
mkdir -p "$work/target"
drive settext "$copy_disk" "$edDo" "Z:$(echo "$work/target" | tr / '\\')"
drive click "$copy_disk" 1
drive gone "$copy_disk" 60 || fail "the copy disk dialog did not close after its copy"
copied=$(find "$work/target" -name 0001.txt | sed "s|$work/target/||")
# (Below the target, the archive folder's path from its drive's root.)
expect "the copied report" "$copied" "${archive#/}/ABC_12345678.002/2012/02/25/0001.txt"

# 4. Copy SD card: drive E: with one disk folder, then two, then no medium.
card=$work/card
mkdir -p "$card/ABC_12345678.009/2012/02/26"
echo "z karty" >"$card/ABC_12345678.009/2012/02/26/0001.txt"
ln -sfn "$card" "$card_link"
open_item "$copy_sd" down down down down
drive items "$copy_sd" "$cbxDrives" | grep -qx '\*E:\\' || fail "E: is not listed and selected"
info=$(drive text "$copy_sd" "$lbSize")
[[ $info =~ ^Pojemność\ karty:\ [0-9]+[.,][0-9]{2}\ MB\.\ Zajęte\ [0-9]+[.,][0-9]{2}\ MB$'\r'?$'\n'Nośnik:\ ABC_12345678\.009$ ]] ||
  fail "the card line: \"$info\""
drive red "$copy_sd" "$lbSize" >/dev/null && fail "the card line is red"
expect "Kopiuj with a card" "$(control_state "$copy_sd" "$copy")" enabled

# "Kopiuj": the card's disk folder into the archive, the part file at its top
# (with its key file) left out, the card untouched. Copied again over the
# archive's folder, it asks first, "Nie" the default; "Tak" replaces it.
disk=ABC_12345678.009
head -c 300000 /dev/urandom >"$card/$disk/2012/02/26/0001.skt"
echo "opis" >"$card/$disk/opis.dat"
echo "czesc raportu" >"$card/$disk/0002.txt"
head -c 16 /dev/urandom >"$card/$disk/0002.skt"
card_sums() { (cd "$card" && find . -type f -exec sha256sum {} + | sort); }
card_before=$(card_sums)
expected=$work/expected
expect_copy() { # what
  rm -rf "$expected" && cp -r "$card/$disk" "$expected" && rm "$expected/0002.txt" "$expected/0002.skt"
  wait_for 60 diff -r "$expected" "$archive/$disk" >/dev/null 2>&1 ||
    fail "$1: $(diff -r "$expected" "$archive/$disk" 2>&1 | head -5)"
  expect "$1: the card" "$(card_sums)" "$card_before"
}
question="Program archiwizujący do drukarki fiskalnej OBEL-ZALTRO 57DU ver.*"
drive click "$copy_sd" "$copy"
expect_copy "the copy of the card"
drive gone "$question" 30 || fail "a window of the copy is still shown: $(drive windows)"
echo "nowy raport" >"$card/$disk/2012/02/26/0001.txt"
card_before=$(card_sums)
drive click "$copy_sd" "$copy"
# (The box with "Tak" (6) and "Nie" (7); the copy's progress window has the same title.)
wait_for 30 eval '[[ $(control_state "$question" 6) == enabled ]]' ||
  fail "no question before replacing the archive's folder: $(drive windows)"
expect "the question's default button" "$(drive focus "$question")" 7
drive click "$question" 6
expect_copy "the copy over the archive's folder"
drive gone "$question" 30 || fail "a window of the copy is still shown: $(drive windows)"

mkdir -p "$card/ABC_12345678.010"
drive click "$copy_sd" "$refresh"
wait_for 10 eval '[[ $(drive text "$copy_sd" "$lbSize") == "Brak danych do przenoszenia." ]]' ||
  fail "two disk folders: \"$(drive text "$copy_sd" "$lbSize")\""
drive red "$copy_sd" "$lbSize" >/dev/null || fail "the message of two disk folders is not red"
expect "Kopiuj with two disk folders" "$(control_state "$copy_sd" "$copy")" disabled
ln -sfn "$work/no-card" "$card_link"
drive click "$copy_sd" "$refresh"
no_medium="Brak nośnika! Proszę włożyć kartę do czytnika, podłączyć czytnik do komputera i nacisnąć przycisk Odśwież"
wait_for 10 eval '[[ $(drive text "$copy_sd" "$lbSize") == "$no_medium" ]]' ||
  fail "no medium: \"$(drive text "$copy_sd" "$lbSize")\""
drive red "$copy_sd" "$lbSize" >/dev/null || fail "the no-medium message is not red"
drive close "$copy_sd"
drive gone "$copy_sd" || fail "the close box did not close the SD card dialog"

# 5. The about box: "Zamknij" has the focus, and the web address is drawn
#    whole, with room to its link's right edge.
about=Informacje
Comments=$(ids IDC_ABOUT_Comments)
open_item "$about" down down
expect "the control with the focus in the about box" "$(drive focus "$about")" 1
link_has_room() {
  read -r ink width < <(drive ink "$about" "$Comments")
  ((ink >= 0 && ink < width - 2))
}
wait_for 10 link_has_room || fail "the web address is cut off: $(drive ink "$about" "$Comments") (ink, width)"
drive click "$about" 1
drive gone "$about" || fail "\"Zamknij\" did not close the about box"
stop_tray
echo "the dialogs behave as they should under the driver"
