#!/usr/bin/env bash
# Builds Brantovel and starts it: the tray application where a display is
# available, otherwise the headless archiver. Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -x build/release/brantovel ]]; then
  exec build/release/brantovel "$@"
fi
exec build/release/brantovel-cli run "$@"
