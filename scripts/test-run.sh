#!/usr/bin/env bash
# Does what a new user does with the README's first command, without a display:
# scripts/run.sh builds the release programs and starts the headless archiver on
# the pseudo terminal of the printer simulator, which plays a short disk session
# and checks the archive; the archiver is then stopped with SIGTERM and must end
# cleanly, and `brantovel-cli verify` must accept the archive.
# Settings, archive and instance lock live in a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d "${TMPDIR:-/tmp}/brantovel-run-check.XXXXXX")
sim_pid="" run_pid=""
cleanup() {
  [[ -n "$sim_pid" ]] && kill "$sim_pid" 2>/dev/null
  [[ -n "$run_pid" ]] && kill "$run_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "run check: $*" >&2; for f in "$work"/*.log; do echo "--- ${f##*/}" >&2; tail -20 "$f" >&2; done; exit 1; }

mkdir -p "$work/archive" "$work/config" "$work/data" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime
export BRANTOVEL_REGISTRY=$work/registry.reg
unset DISPLAY WAYLAND_DISPLAY

# The build comes first, so that the simulator's wait for an answer covers only
# the archiver's start.
scripts/run.sh --help >"$work/build.log" 2>&1 || fail "scripts/run.sh did not build and start the program"
sim=build/release/zaltro-sim
[[ -x $sim ]] || fail "no $sim after the build"

"$sim" --reports 6 --mode 2 --archive "$work/archive" --connect-timeout 120 >"$work/sim.out" 2>"$work/sim.log" &
sim_pid=$!
for _ in $(seq 100); do
  [[ -s "$work/sim.out" ]] && break
  kill -0 "$sim_pid" 2>/dev/null || fail "the simulator ended before it made its port"
  sleep 0.1
done
port=$(head -1 "$work/sim.out")
[[ -n "$port" ]] || fail "the simulator printed no port"

scripts/run.sh --port "$port" --archive "$work/archive" >"$work/run.log" 2>&1 &
run_pid=$!

sim_status=0
wait "$sim_pid" || sim_status=$?
sim_pid=""
((sim_status == 0)) || fail "the simulated session failed (exit status $sim_status)"
kill -0 "$run_pid" 2>/dev/null || fail "the archiver ended during the session"
kill -TERM "$run_pid"
run_status=0
wait "$run_pid" || run_status=$?
run_pid=""
((run_status == 0)) || fail "the archiver did not end cleanly on SIGTERM (exit status $run_status)"
build/release/brantovel-cli verify --quiet "$work/archive" >"$work/verify.log" 2>&1 ||
  fail "verify refused the archive"
echo "run check: scripts/run.sh built and served a simulated session; stopped cleanly; archive verified" >&2
