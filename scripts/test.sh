#!/usr/bin/env bash
# Sets everything up and runs every test. With CI=true the build uses clang with
# AddressSanitizer and UndefinedBehaviorSanitizer in a folder of its own (build-ci), and
# the fuzz targets are built into that same folder; otherwise the fuzz targets are built
# with clang in build-fuzz. Last, each fuzz target runs for a fixed number of inputs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
if [[ "${CI:-}" == "true" ]]; then
  build="$root/build-ci"
  # One build serves the tests and the fuzz targets, which need clang: a second build of
  # the whole game for the fuzz targets alone would cost as much again.
  # The benchmarks are left out of it: timings under the sanitizers mean nothing, and the
  # plain build of the same command builds them. The test programs are compiled in batches of
  # files, a fraction of the compiler runs at -O0 under the sanitizers.
  "$root/scripts/build.sh" "$build" -DKOLVANE_SANITIZE=ON -DKOLVANE_BENCH=OFF -DKOLVANE_UNITY_TESTS=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  fuzz_build=$build
else
  build="$root/build"
  "$root/scripts/build.sh" "$build"
  fuzz_build=${KOLVANE_FUZZ_BUILD:-$root/build-fuzz}
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure --parallel "${KOLVANE_JOBS:-$(nproc)}" --timeout 600
KOLVANE_FUZZ_BUILD=$fuzz_build "$root/scripts/fuzz.sh" --ci
