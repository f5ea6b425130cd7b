#!/usr/bin/env bash
# Sets everything up and runs every test. With CI=true the build uses
# AddressSanitizer and UndefinedBehaviorSanitizer in a folder of its own. Then the
# fuzz targets, built with clang in build-fuzz, each run for a fixed number of inputs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
if [[ "${CI:-}" == "true" ]]; then
  build="$root/build-ci"
  "$root/scripts/build.sh" "$build" -DKOLVANE_SANITIZE=ON
else
  build="$root/build"
  "$root/scripts/build.sh" "$build"
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure --parallel "${KOLVANE_JOBS:-$(nproc)}" --timeout 600
"$root/scripts/fuzz.sh" --ci
