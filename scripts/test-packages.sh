#!/usr/bin/env bash
# Builds the Debian packages and checks them the way an administrator meets them:
# lintian, the service unit, installation with apt, one disk session of the
# installed archiver (run as its service user, with the service's settings and
# archive) against the installed simulator, the archive verified, then removal
# and purge, after which nothing of the packages may be left but the kept data.
# Needs root (or sudo); the packages are removed again at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
build=$src/build/package
packages=(brantovel-cli zaltro-sim)
unit=/lib/systemd/system/brantovel-archiver.service
settings=/etc/brantovel/registry.reg
archive=/var/lib/brantovel

say() { printf '== packages: %s (%ss)\n' "$*" "$SECONDS" >&2; }
fail() { printf 'packages: FAILED: %s\n' "$*" >&2; exit 1; }

if [[ $(id -u) -ne 0 ]]; then
  if sudo -n true 2>/dev/null; then exec sudo -n --preserve-env=PATH,CI "$0" "$@"; fi
  echo "packages: skipped: installing packages needs root or sudo" >&2
  exit 0
fi
# One run at a time on a machine: the packages and the service user are shared.
mkdir -p /run/lock
exec 9>/run/lock/brantovel-package-test.lock
flock -w 1800 9 || fail "another package test holds /run/lock/brantovel-package-test.lock"

# --- build -------------------------------------------------------------------
say "building (optimised as Debian builds: -O2, hardening flags)"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
gui=ON
[[ "${BRANTOVEL_GUI:-ON}" == OFF || ! -d src/app ]] && gui=OFF
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr -DBRANTOVEL_WERROR=ON \
  -DBRANTOVEL_BENCH=OFF -DBRANTOVEL_GUI=$gui -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "${launcher[@]}" \
  "-DCMAKE_CXX_FLAGS=$cflags" "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j "$(nproc)" --target packaged
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
[[ -x "$build/brantovel" ]] && packages=(brantovel "${packages[@]}")
debs=()
for p in "${packages[@]}"; do
  deb=$(ls "$build/${p}_"*.deb 2>/dev/null) || fail "no package $p"
  debs+=("$deb")
done
say "built ${debs[*]##*/}"

# --- static checks -------------------------------------------------------------
say "lintian"
lintian --fail-on error --display-level '>=warning' "${debs[@]}" || fail "lintian reports errors"
for deb in "${debs[@]}"; do
  if [[ $deb == */brantovel-cli_* || $deb == */zaltro-sim_* ]] &&
     dpkg-deb -f "$deb" Depends | grep -qi qt; then
    fail "${deb##*/} depends on Qt: $(dpkg-deb -f "$deb" Depends)"
  fi
done
if [[ $gui == ON ]]; then
  desktop-file-validate "$src/dist/linux/pl.kelvostra.Brantovel.desktop"
  appstreamcli validate --no-net "$build/pl.kelvostra.Brantovel.metainfo.xml"
fi

# --- install -------------------------------------------------------------------
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 "$@"; }
installed() { dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -qv "not-installed"; }
# Purges those of the packages that dpkg still knows (installed or with their
# configuration left); apt refuses names it no longer knows.
purge() {
  local known=()
  for p in "$@"; do installed "$p" && known+=("$p"); done
  ((${#known[@]} == 0)) || apt_get purge "${known[@]}"
}

user_existed=no
getent passwd brantovel >/dev/null && user_existed=yes
archive_existed=no
[[ -e $archive || -e /etc/brantovel ]] && archive_existed=yes
[[ $archive_existed == no ]] || fail "$archive or /etc/brantovel exists already; this test would mix with it"
tmp=$(mktemp -d)
chmod 755 "$tmp"
pids=()
cleanup() {
  local rc=$?
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  purge "${packages[@]}" >/dev/null 2>&1 || true
  rm -rf "$tmp" "$archive" /etc/brantovel
  if [[ $user_existed == no ]] && getent passwd brantovel >/dev/null; then
    userdel brantovel 2>/dev/null || true
    getent group brantovel >/dev/null && groupdel brantovel 2>/dev/null || true
  fi
  exit $rc
}
trap cleanup EXIT
purge "${packages[@]}" >/dev/null

say "apt-get install ${debs[*]##*/}"
apt_get install "${debs[@]}" >/dev/null
for p in "${packages[@]}"; do dpkg-query -L "$p" >>"$tmp/files"; done

[[ $(/usr/bin/brantovel-cli --version) == "brantovel-cli "* ]] || fail "brantovel-cli --version"
for page in brantovel-cli zaltro-sim; do
  [[ -f /usr/share/man/man1/$page.1.gz ]] || fail "no manual page $page(1)"
done
ldd /usr/bin/brantovel-cli | grep -qi qt && fail "brantovel-cli links Qt"
id -nG brantovel | grep -qw dialout || fail "the service user is not in dialout: $(id brantovel)"
[[ $(stat -c %U "$settings") == brantovel && $(stat -c %U "$archive") == brantovel ]] ||
  fail "settings or archive not owned by the service user"
systemctl is-enabled brantovel-archiver.service >/dev/null 2>&1 && fail "the service is enabled on installation"
say "systemd-analyze verify"
systemd-analyze verify "$unit"
# The sandbox stays tight: exposure 2.0 of 10 at most ("OK" in systemd's scale).
systemd-analyze security --offline=true --threshold=20 "$unit" | tail -1 >&2 ||
  fail "the service's sandbox has loosened: $(systemd-analyze security --offline=true "$unit" | grep '✗')"
# No step runs as root: one over /etc/brantovel changed the owner of whatever the
# service user had placed there. No IPC or shared memory shared with the machine.
grep -Eq '^Exec[A-Za-z]*=[-@:]*[+!]' "$unit" && fail "a step of the service runs as root: $(grep -E '^Exec' "$unit")"
grep -q '^PrivateIPC=yes$' "$unit" || fail "the service shares System V IPC and message queues with the machine"
for path in /dev/shm /dev/mqueue; do
  grep -Eq "^InaccessiblePaths=(.* )?-?$path( |$)" "$unit" || fail "the service may write $path"
done

# --- one disk session, as the service would run it -------------------------------
# The service's user, groups and environment; `exec` keeps one process, so that
# $! of a background run is the program itself. The programs do not inherit the
# lock (fd 9): one left behind would block the next run.
as_service=(setpriv --reuid=brantovel --regid=brantovel --init-groups --reset-env env XDG_DATA_HOME=/var/lib)
say "disk session: installed zaltro-sim against the installed archiver"
(cd / && exec "${as_service[@]}" /usr/bin/zaltro-sim --reports 6 --mode 2 --archive "$archive/") \
  >"$tmp/sim.out" 2>"$tmp/sim.err" 9>&- &
sim=$!
pids+=("$sim")
for _ in $(seq 100); do [[ -s $tmp/sim.out ]] && break; sleep 0.1; done
pty=$(head -1 "$tmp/sim.out")
[[ -c $pty ]] || fail "the simulator printed no pseudo terminal: $(cat "$tmp/sim.err")"
(cd / && exec "${as_service[@]}" /usr/bin/brantovel-cli --registry "$settings" settings --port "$pty") >/dev/null
read -r -a exec_start < <(sed -n 's/^ExecStart=//p' "$unit")
(cd / && exec "${as_service[@]}" "${exec_start[@]}") 2>"$tmp/archiver.err" 9>&- &
archiver=$!
pids+=("$archiver")
wait "$sim" || fail "the session failed: $(cat "$tmp/sim.err") / archiver: $(cat "$tmp/archiver.err")"
kill -TERM "$archiver"
wait "$archiver" || fail "the archiver did not end cleanly: $(cat "$tmp/archiver.err")"
tail -1 "$tmp/sim.out" >&2
/usr/bin/brantovel-cli verify "$archive" >"$tmp/verify.out" || fail "verify: $(cat "$tmp/verify.out")"
tail -1 "$tmp/verify.out" >&2
[[ -z $(find "$archive" ! -user brantovel) ]] || fail "archive files not owned by the service user"
# Root changing the service's settings by hand (sudo) leaves them the service
# user's, and a lock file that root made does not stop the service's saves.
rm -f "$settings.lock"
/usr/bin/brantovel-cli --registry "$settings" settings --free-space 11 >/dev/null
[[ $(stat -c %U:%G "$settings") == brantovel:brantovel ]] || fail "root's save took the settings from the service user"
(cd / && exec "${as_service[@]}" /usr/bin/brantovel-cli --registry "$settings" settings --free-space 12) >/dev/null ||
  fail "the service user cannot save its settings after root did"

# --- removal and purge ------------------------------------------------------------
leftovers() {
  # Paths of the packages still present: listed files, and anything named after them.
  while read -r path; do
    [[ -d $path ]] && continue # folders (and /lib, a link to one) are shared
    [[ -e $path || -L $path ]] && echo "$path"
  done <"$tmp/files"
  # dpkg's records, logs and man-db's page cache are theirs to keep.
  find /usr /etc /var /opt /srv -xdev \( -path /var/lib/dpkg -o -path /var/log -o -path /var/cache/apt \
    -o -path /var/cache/man \
    -o -path "$archive" -o -path /etc/brantovel \) -prune -o \
    \( -iname '*brantovel*' -o -iname '*zaltro*' \) -print 2>/dev/null
}
say "apt-get remove"
apt_get remove "${packages[@]}" >/dev/null
left=$(leftovers | sort -u)
[[ -z $left ]] || fail "left after removal: $left"
[[ -f $settings ]] || fail "removal deleted the settings"
say "apt-get purge"
purge "${packages[@]}" >"$tmp/purge.out" 2>&1
left=$(leftovers | sort -u)
[[ -z $left ]] || fail "left after purge: $left"
[[ ! -e /etc/brantovel ]] || fail "purge left /etc/brantovel"
[[ -n $(find "$archive" -name '*.skt') ]] || fail "purge deleted an archive that holds records"
grep -q "is kept" "$tmp/purge.out" || fail "purge kept the archive without saying so"
rm -rf "$archive"

say "purge of an unused installation"
apt_get install "$(printf '%s\n' "${debs[@]}" | grep /brantovel-cli_)" >/dev/null
apt_get purge brantovel-cli >/dev/null
[[ ! -e $archive && ! -e /etc/brantovel ]] || fail "purge left an empty archive or settings folder"
say "done"
