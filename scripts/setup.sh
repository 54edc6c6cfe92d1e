#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config libssl-dev libgtest-dev libgmock-dev
          libbenchmark-dev libcli11-dev clang clang-format libclang-rt-14-dev libfuzzer-14-dev
          g++-mingw-w64-x86-64-posix wine wine64 googletest socat
          nsis xvfb xauth trayer imagemagick x11-utils
          dpkg-dev file lintian systemd man-db poppler-utils stress-ng
          librsvg2-bin icoutils fp-utils)
if [[ "${BRANTOVEL_GUI:-ON}" != "OFF" && -d "$(dirname "$0")/../src/app" ]]; then
  packages+=(qt6-base-dev qt6-svg-dev desktop-file-utils appstream)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  sudo_cmd=""
  [[ $(id -u) -ne 0 ]] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}"
fi
