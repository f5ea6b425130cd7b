#!/usr/bin/env bash
# Installs the Debian packages Kolvane needs that this machine lacks. Installs only
# what is missing; runs unattended as root (or through password-less sudo); otherwise
# says exactly what to install.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config          # the build
  libsdl2-dev                                # window, input and sound backend
  libfreetype-dev fonts-liberation           # text drawn by our GDI and the font maker
  zlib1g-dev                                 # cabinets
  libenet-dev                                # network play
  libavformat-dev libavcodec-dev libswscale-dev  # movies
  nettle-dev                                 # lobby cipher, the lobby server's password digests
  libsqlite3-dev                             # the lobby server's accounts
  googletest libgtest-dev libgmock-dev       # tests
  libbenchmark-dev                           # benchmarks
  xvfb x11-apps                              # window tests under a virtual X display
  espeak-ng                                  # spoken cues of the starter data
  clang libclang-rt-14-dev                   # the CI build and the fuzz targets (clang with libFuzzer)
)

missing=()
for pkg in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

echo "kolvane: installing missing packages: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  echo "kolvane: cannot install packages without root rights. Please run:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if ! "${as_root[@]}" apt-get update -qq || ! "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
  echo "kolvane: installing failed. Please install these Debian packages by hand:" >&2
  echo "  apt-get install ${missing[*]}" >&2
  exit 1
fi
