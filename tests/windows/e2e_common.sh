# Shared by the Windows end-to-end scripts (sourced): Wine's loader, a work
# folder removed at the end, and the background programs ended with it.
wine=/usr/lib/wine/wine64
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Stops an archiver as Ctrl+C does, and waits for it.
stop() {
  kill -INT "$1"
  for _ in $(seq 50); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
