#!/usr/bin/env bash
# Builds the fuzz targets with clang in a build folder of their own and runs them.
#
#   scripts/fuzz.sh --ci                  every target for its fixed number of inputs on a
#                                         fresh copy of its seeds (the test command's step)
#   scripts/fuzz.sh TARGET [SECONDS]      one target for SECONDS (300 by default)
#   scripts/fuzz.sh all [SECONDS]         every target in turn, each for SECONDS
#   scripts/fuzz.sh --list                the targets
#
# By hand, the inputs a target finds are kept in BUILD/fuzz/corpus/TARGET and read again
# next time; crashing inputs go to BUILD/fuzz/crashes/TARGET/. Reproduce one with
# BUILD/fuzz/TARGET FILE. BUILD is $KOLVANE_FUZZ_BUILD, by default build-fuzz.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KOLVANE_FUZZ_BUILD:-$root/build-fuzz}

usage() {
  sed -n '4,9p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}
[[ $# -ge 1 ]] || usage
mode=$1
seconds=${2:-300}
[[ "$seconds" =~ ^[0-9]+$ && "$seconds" -gt 0 ]] || { echo "kolvane: SECONDS must be a whole number above 0" >&2; exit 2; }

# clang and its libFuzzer runtime, or a message that says what to install.
need_clang() {
  if ! command -v clang >/dev/null 2>&1 || ! command -v clang++ >/dev/null 2>&1; then
    echo "kolvane: the fuzz targets are built with clang, which is not installed." >&2
    echo "  Install the Debian packages clang and libclang-rt-14-dev (scripts/install-deps.sh does)." >&2
    exit 1
  fi
  local probe linked=1
  probe=$(mktemp -d)
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$probe/t.cpp"
  clang++ -fsanitize=fuzzer "$probe/t.cpp" -o "$probe/t" >/dev/null 2>&1 || linked=0
  rm -rf "$probe"
  if [[ $linked -eq 0 ]]; then
    echo "kolvane: clang cannot link a fuzz target: its libFuzzer runtime is missing." >&2
    echo "  Install the Debian package libclang-rt-14-dev (scripts/install-deps.sh does)." >&2
    exit 1
  fi
}

configure() {
  need_clang
  # A folder that clang has already configured (the sanitizer build of CI=true) is used as
  # it is: its fuzz targets are made there beside its tests.
  if [[ -f "$build/CMakeCache.txt" ]] && grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$build/CMakeCache.txt"; then
    return
  fi
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER="$(command -v clang)" \
    -DCMAKE_CXX_COMPILER="$(command -v clang++)" -DKOLVANE_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" >/dev/null
}

build_targets() {
  cmake --build "$build" --parallel "${KOLVANE_JOBS:-$(nproc)}" --target "$@"
}

targets() {
  local f
  for f in "$build"/fuzz/*.seeds; do
    [[ -e "$f" ]] && basename "$f" .seeds
  done
}

# The fixed run count and seed folders of a target, from its manifest.
runs_of() { awk '$1 == "runs" { print $2 }' "$build/fuzz/$1.seeds"; }
seeds_of() { awk '$1 == "seeds" { print $2 }' "$build/fuzz/$1.seeds"; }

run_fixed() {
  local target=$1 work=$2 corpus log runs dir
  corpus=$work/corpus-$target
  log=$work/$target.log
  runs=$(runs_of "$target")
  mkdir -p "$corpus" "$build/fuzz/crashes/$target"
  while read -r dir; do
    [[ -n "$dir" ]] && cp -r "$dir"/. "$corpus"/
  done < <(seeds_of "$target")
  local start=$SECONDS
  if "$build/fuzz/$target" -seed=1 -runs="$runs" -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/fuzz/crashes/$target/" "$corpus" >"$log" 2>&1; then
    echo "fuzz: $target passed $runs inputs in $((SECONDS - start)) s"
    return 0
  fi
  tail -n 60 "$log"
  echo "fuzz: $target FAILED (the input is in $build/fuzz/crashes/$target/)" >&2
  return 1
}

run_timed() {
  local target=$1 corpus seeds=()
  corpus=$build/fuzz/corpus/$target
  mkdir -p "$corpus" "$build/fuzz/crashes/$target"
  mapfile -t seeds < <(seeds_of "$target")
  echo "fuzz: $target for $seconds s (corpus $corpus)"
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz/crashes/$target/" "$corpus" "${seeds[@]}"
}

configure
case "$mode" in
  --ci)
    build_targets fuzzers
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    failed=()
    for target in $(targets); do
      run_fixed "$target" "$work" || failed+=("$target")
    done
    if [[ ${#failed[@]} -gt 0 ]]; then
      echo "fuzz: failed: ${failed[*]}" >&2
      exit 1
    fi
    ;;
  --list)
    targets
    ;;
  all)
    build_targets fuzzers
    for target in $(targets); do run_timed "$target"; done
    ;;
  -*)
    usage
    ;;
  *)
    [[ -e "$build/fuzz/$mode.seeds" ]] || { echo "kolvane: no fuzz target $mode (scripts/fuzz.sh --list)" >&2; exit 2; }
    build_targets fuzz_seed_files "$mode"
    run_timed "$mode"
    ;;
esac
