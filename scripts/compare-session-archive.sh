#!/usr/bin/env bash
# Usage: scripts/compare-session-archive.sh [BASE_REV]
#
# Shows that a change to the archiver leaves what it stores unchanged: builds
# brantovel-cli and zaltro-sim at BASE_REV (default 44e10b5, the tree before the
# archiver was split into its command families) in a temporary git worktree and
# at the working tree (uncommitted changes included), plays the same simulated
# printer sessions with each pair, and compares the two archives byte for byte
# (every name and every file, `diff -r`) and the settings files the archivers
# left. Ends with status 1 and the differences when they differ.
#
# The sessions, each a new simulator on a pseudo terminal and a new
# `brantovel-cli run` on it, one archive and one settings file for all of them:
#   1. disk 1 in part mode (2): six reports over two days, the root report,
#      label 1, verification (command 7), the disk key; at 115200 baud after
#      the speed change, and the first block of every report first sent with a
#      wrong checksum;
#   2. disk 2 written in place (mode 0), reports over the turn of the year,
#      label 7, verification, the disk key;
#   3. disk 2 opened again, kept: one more label, verified;
#   4. disk 3 in mode 1, then disk 3 opened afresh, which wipes what 4 stored,
#      with other reports.
# The simulator checks every answer and the archive after each session itself.
#
# What depends on the wall clock, and how it is kept out of the comparison:
#   - the time of day that command 1 answers with: the simulator only checks
#     that it is a time; it is stored nowhere;
#   - every date in the archive's names comes from the printer's frames, and
#     the simulator's dates are fixed (--date), so the archive needs no
#     normalising;
#   - the archive lock ".brantovel.lock" holds the process id of the archiver
#     that held it last: its "pid N" is replaced before the comparison;
#   - the settings' default date ranges (the copy tools' and the search's
#     "Date from"/"Date to") are the current month: both sides run minutes
#     apart, and those values are replaced only when the two runs straddle the
#     turn of a month.
# Both sides run in the same temporary folder one after the other, so that the
# absolute paths the settings hold are equal too.
#
# It builds twice (ccache makes a repeated run cheap), so it is a check to run
# by hand after a change to the archiver, not a step of scripts/test.sh.
# Environment: JOBS (parallel compile jobs, default the number of cores),
# KEEP=1 keeps the temporary folder and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

case "${1:-}" in
-h | --help)
  sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
  exit 0
  ;;
esac
base_rev=${1:-44e10b5}
git rev-parse --verify --quiet "$base_rev^{commit}" >/dev/null || {
  echo "compare-session-archive: no commit \"$base_rev\"" >&2
  exit 2
}

export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$top")} CCACHE_NOHASHDIR=1
jobs=${JOBS:-$(nproc)}

# The base tree lives at a fixed place below build/ (so that ccache finds the
# objects of an earlier run) and only while this script runs.
builds=$top/build/compare-session
base_src=$builds/base-src
work=$(mktemp -d "${TMPDIR:-/tmp}/brantovel-compare.XXXXXX")
sim_pid="" run_pid=""
cleanup() {
  [[ -n "$sim_pid" ]] && kill "$sim_pid" 2>/dev/null
  [[ -n "$run_pid" ]] && kill "$run_pid" 2>/dev/null
  wait 2>/dev/null
  git -C "$top" worktree remove --force "$base_src" 2>/dev/null || true
  if [[ "${KEEP:-0}" == 1 ]]; then echo "compare-session-archive: kept $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT
fail() {
  echo "compare-session-archive: $*" >&2
  exit 1
}

# Builds the two programs of the tree $1 in $2, as a release build.
build() {
  local src=$1 dir=$2 log=$work/build-${2##*/}.log
  echo "compare-session-archive: building ${src#"$top"/} in ${dir#"$top"/}" >&2
  cmake -S "$src" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRANTOVEL_GUI=OFF -DBRANTOVEL_BENCH=OFF \
    -DBRANTOVEL_FUZZ=OFF >"$log" 2>&1 &&
    cmake --build "$dir" -j "$jobs" --target brantovel-cli zaltro-sim >>"$log" 2>&1 ||
    { tail -30 "$log" >&2; fail "the build of $src failed (log above)"; }
}

mkdir -p "$builds"
git -C "$top" worktree prune
[[ -e "$base_src" ]] && { git -C "$top" worktree remove --force "$base_src" || rm -rf "$base_src"; }
git -C "$top" worktree add --detach --quiet "$base_src" "$base_rev"
build "$base_src" "$builds/base"
build "$top" "$builds/work"

# One session: a new simulator (arguments: its options) and a new archiver on
# its pseudo terminal, in the environment of run_sessions.
session() {
  local out=$session_dir/sim.out
  : >"$out"
  "$bin/zaltro-sim" "$@" --archive "$session_dir/archive" --connect-timeout 60 >"$out" 2>"$session_dir/sim.log" &
  sim_pid=$!
  for _ in $(seq 100); do
    [[ -s "$out" ]] && break
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.1
  done
  local port
  port=$(head -1 "$out")
  [[ -n "$port" ]] || { cat "$session_dir/sim.log" >&2; fail "$side: the simulator made no port ($*)"; }
  "$bin/brantovel-cli" run --port "$port" --archive "$session_dir/archive" >>"$session_dir/run.log" 2>&1 &
  run_pid=$!
  local status=0
  wait "$sim_pid" || status=$?
  sim_pid=""
  if ((status != 0)); then
    cat "$session_dir/sim.log" >&2
    tail -20 "$session_dir/run.log" >&2
    fail "$side: the session failed (zaltro-sim $*)"
  fi
  kill -TERM "$run_pid"
  status=0
  wait "$run_pid" || status=$?
  run_pid=""
  ((status == 0)) || { tail -20 "$session_dir/run.log" >&2; fail "$side: the archiver did not end cleanly"; }
}

# Plays every session with the programs in $bin; the archive and the settings
# file end in $work/$side.
run_sessions() {
  session_dir=$work/session
  rm -rf "$session_dir"
  mkdir -p "$session_dir"/{archive,config,data,runtime}
  chmod 700 "$session_dir/runtime"
  export XDG_CONFIG_HOME=$session_dir/config XDG_DATA_HOME=$session_dir/data
  export XDG_RUNTIME_DIR=$session_dir/runtime BRANTOVEL_REGISTRY=$session_dir/registry.reg
  unset DISPLAY WAYLAND_DISPLAY
  session --disk 1 --mode 2 --reports 6 --date 2012-02-28 --label 1 --speed-index 4 --fault checksum
  session --disk 2 --mode 0 --reports 5 --date 2012-12-31 --label 7
  session --disk 2 --keep --reports 0 --no-root --label 8 --no-disk-key
  session --disk 3 --mode 1 --reports 4 --date 2013-03-01 --label 3
  session --disk 3 --mode 1 --reports 2 --date 2013-04-02 --label 4 --no-root
  mv "$session_dir" "$work/$side"
  # The process id of the archive lock's last holder differs from run to run.
  local lock=$work/$side/archive/.brantovel.lock
  [[ -f "$lock" ]] && sed -i 's/^pid [0-9]*:/pid N:/' "$lock"
  echo "compare-session-archive: $side: $(find "$work/$side/archive" -type f | wc -l) files stored" >&2
}

side=base bin=$builds/base run_sessions
side=work bin=$builds/work run_sessions

# The settings' default month, only if the two runs fell into different months.
month_dates() { grep -o '"Date \(from\|to\)"="[^"]*"' "$1" | sort -u; }
if [[ "$(month_dates "$work/base/registry.reg")" != "$(month_dates "$work/work/registry.reg")" ]]; then
  echo "compare-session-archive: the runs straddled a month: its default dates are left out" >&2
  sed -i 's/^"Date \(from\|to\)"=.*/"Date \1"=(the month of the run)/' "$work/base/registry.reg" \
    "$work/work/registry.reg"
fi

status=0
diff -r "$work/base/archive" "$work/work/archive" || status=1
diff "$work/base/registry.reg" "$work/work/registry.reg" || status=1
if ((status != 0)); then
  fail "the archive or the settings of $base_rev and of the working tree differ (above)"
fi
echo "compare-session-archive: $base_rev and the working tree stored the same archive and settings" >&2
