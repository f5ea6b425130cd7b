#!/usr/bin/env bash
# Configures and builds Kolvane into a build folder: scripts/build.sh BUILD_DIR [cmake options] [-- targets]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1; shift
options=(); targets=()
while [[ $# -gt 0 ]]; do
  if [[ $1 == -- ]]; then shift; targets=("$@"); break; fi
  options+=("$1"); shift
done
cmake -S "$root" -B "$build" -G Ninja "${options[@]}" >/dev/null
if [[ ${#targets[@]} -gt 0 ]]; then
  cmake --build "$build" --parallel "${KOLVANE_JOBS:-$(nproc)}" --target "${targets[@]}"
else
  cmake --build "$build" --parallel "${KOLVANE_JOBS:-$(nproc)}"
fi
