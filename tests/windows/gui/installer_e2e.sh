#!/usr/bin/env bash
# The installer in a fresh Wine prefix: a silent install puts the programs, the
# help file, the Start-menu entries, the uninstaller's "Apps & features" entry
# and the start with Windows in place; the installed program runs; while it
# runs the installer and the uninstaller refuse with a message; a silent
# uninstall then removes all of that and leaves the archive (here in the
# program's own folder) and the settings.
#
# Usage: installer_e2e.sh SETUP_EXE DRIVER_EXE VERSION
set -euo pipefail
setup=$1 driver=$2 version=$3
source "$(dirname "$0")/gui_common.sh"

dir='C:\Program Files\Brantovel'
unix_dir=$(unix_path "$dir")
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Brantovel"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brantovel'
run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
settings_key='HKLM\SOFTWARE\Kelvostra\Quillmora'
reg_value() { # key view value: the value's data, empty when missing
  $wine reg query "$1" /reg:"$2" /v "$3" </dev/null 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$3 *REG_[A-Z_]* *//p"
}

[[ -d $unix_dir ]] && fail "the fresh prefix already has $dir"
$wine "$setup" /S </dev/null || fail "the silent install ended with $?"

# The programs, the help file and the uninstaller.
tray=no
[[ -f $unix_dir/brantovel.exe ]] && tray=yes
for f in brantovel-cli.exe zaltro-sim.exe uninstall.exe; do
  [[ -f $unix_dir/$f ]] || fail "$f is not installed"
done
if [[ $tray == yes ]]; then
  [[ -f $unix_dir/Brantovel.chm ]] || fail "the help file is not installed beside brantovel.exe"
  [[ -f $menu/Brantovel.lnk ]] || fail "no Start-menu entry of the program"
fi
[[ -f "$menu/Odinstaluj program Brantovel.lnk" ]] || fail "no Start-menu entry of the uninstaller"
$wine "$unix_dir/brantovel-cli.exe" --version </dev/null | tr -d '\r' | grep -q "$version" ||
  fail "the installed brantovel-cli.exe does not say $version"

# The "Apps & features" entry.
[[ $(reg_value "$uninstall_key" 64 DisplayName) == Brantovel ]] || fail "no DisplayName"
[[ $(reg_value "$uninstall_key" 64 DisplayVersion) == "$version" ]] || fail "no DisplayVersion $version"
[[ $(reg_value "$uninstall_key" 64 Publisher) == OBEL ]] || fail "no Publisher"
[[ $(reg_value "$uninstall_key" 64 UninstallString) == "\"$dir\\uninstall.exe\"" ]] || fail "no UninstallString"
size=$(reg_value "$uninstall_key" 64 EstimatedSize)
installed_kb=$(du -sk "$unix_dir" | cut -f1)
((size > installed_kb / 2 && size < installed_kb * 2)) ||
  fail "EstimatedSize $size KB, yet the installed files take $installed_kb KB"

# The start with Windows: the value the program's own setting reads.
if [[ $tray == yes ]]; then
  [[ $(reg_value "$run_key" 32 "OBEL Zaltro 57DU") == "$dir\\brantovel.exe" ]] ||
    fail "the Run value is not the program's path: $(reg_value "$run_key" 32 "OBEL Zaltro 57DU")"
  $wine "$unix_dir/brantovel-cli.exe" settings </dev/null | tr -d '\r' | grep -q '^Autostart: true' ||
    fail "the program does not see the start with Windows that the installer set"
fi

# The installed program runs, with its archive in its own folder (the folder
# the original program defaulted to) and a port of its settings.
archive="$dir\\Archiwum\\"
$wine reg add "$settings_key\\Directories" /reg:32 /v Archives /t REG_SZ /d "$archive" /f </dev/null >/dev/null
mkdir -p "$unix_dir/Archiwum/ABC_12345678.007/2012/02/25"
echo "raport" >"$unix_dir/Archiwum/ABC_12345678.007/2012/02/25/0001.txt"
$wine "$unix_dir/brantovel-cli.exe" settings --port COM5 --free-space 20 </dev/null >/dev/null 2>&1
if [[ $tray == yes ]]; then
  $wine "$unix_dir/brantovel.exe" </dev/null >"$work/program.log" 2>&1 &
else
  $wine "$unix_dir/brantovel-cli.exe" run </dev/null >"$work/program.log" 2>&1 &
fi
program=$!
pids+=("$program")
wait_for 30 instances_are 1 || fail "the installed program did not start: $(cat "$work/program.log")"

# While it runs: the silent installer and uninstaller end with code 2 and
# change nothing; the installer's window says why.
code=0
$wine "$setup" /S </dev/null || code=$?
((code == 2)) || fail "the silent install over a running program ended with $code"
# (The uninstaller goes on in a copy of itself outside the folder, whose exit
# code is not seen: its effect is.)
uninstaller_ended() { ! pgrep -f 'Au_\.exe' >/dev/null; }
$wine "$unix_dir/uninstall.exe" /S </dev/null
wait_for 60 uninstaller_ended || fail "the uninstaller did not end"
[[ -f $unix_dir/brantovel-cli.exe && -f $unix_dir/uninstall.exe ]] || fail "the refused runs changed the files"
$wine reg query "$uninstall_key" /reg:64 </dev/null >/dev/null 2>&1 || fail "the refused uninstall removed its entry"
$wine "$setup" </dev/null >/dev/null 2>&1 &
setup_pid=$!
pids+=("$setup_pid")
box="Instalator Brantovel $version"
drive controls "$box" >"$work/box.txt" || fail "the installer showed no message over the running program"
grep -q "Program Brantovel jest uruchomiony. Zakończ go" "$work/box.txt" ||
  fail "the installer's message is not the expected one: $(cat "$work/box.txt")"
drive click "$box" 1
code=0
wait "$setup_pid" || code=$?
((code == 2)) || fail "the installer ended with $code after its message"

# The program ends; the uninstaller removes what the installer put in place.
if [[ $tray == yes ]]; then
  $wine taskkill /im brantovel.exe </dev/null >/dev/null 2>&1 || true
else
  kill -INT "$program"
fi
wait_for 30 instances_are 0 || fail "the program did not end"
wait "$program" 2>/dev/null || true
$wine "$unix_dir/uninstall.exe" /S </dev/null
# The uninstaller goes on in a copy of itself outside the folder: wait for it.
gone() { [[ ! -e $unix_dir/uninstall.exe ]] && ! $wine reg query "$uninstall_key" /reg:64 </dev/null >/dev/null 2>&1; }
wait_for 60 gone || fail "the uninstaller did not remove itself and its entry"
wait_for 30 uninstaller_ended || fail "the uninstaller did not end"

# (The archive's lock file is the archive's own.)
left=$(cd "$unix_dir" && find . -type f ! -path ./Archiwum/.brantovel.lock | sort)
[[ $left == "./Archiwum/ABC_12345678.007/2012/02/25/0001.txt" ]] ||
  fail "the uninstall left other files than the archive, or not the archive: $left"
[[ ! -e $menu ]] || fail "the Start-menu folder is still there"
[[ -z $(reg_value "$run_key" 32 "OBEL Zaltro 57DU") ]] || fail "the start with Windows is still set"
[[ $(reg_value "$settings_key\\Options" 32 "COM Port") == COM5 ]] || fail "the settings are gone"
got=$(reg_value "$settings_key\\Directories" 32 Archives)
# (The Windows build saves the folder back with a "/" after the backslash.)
[[ $got == "$archive" || $got == "$archive/" ]] || fail "the archive setting is gone: $got"
# The start with Windows left out on request.
if [[ $tray == yes ]]; then
  $wine "$setup" /S /AUTOSTART=0 </dev/null || fail "the silent install with /AUTOSTART=0 ended with $?"
  [[ -f $unix_dir/brantovel.exe ]] || fail "the install with /AUTOSTART=0 did not install"
  [[ -z $(reg_value "$run_key" 32 "OBEL Zaltro 57DU") ]] || fail "/AUTOSTART=0 set the start with Windows"
  $wine "$unix_dir/uninstall.exe" /S </dev/null
  wait_for 60 gone || fail "the second uninstall did not remove itself and its entry"
  wait_for 30 uninstaller_ended || fail "the second uninstaller did not end"
fi
echo "the installer installs, refuses over a running program, and uninstalls leaving the archive and settings"
