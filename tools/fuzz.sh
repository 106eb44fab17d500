#!/usr/bin/env bash
# Builds the fuzz targets with clang++-14 and libFuzzer (under AddressSanitizer
# and UndefinedBehaviorSanitizer) into build-fuzz, then runs every target for
# SECONDS seconds (default 60), as many at once as there are processor
# threads. Each starts from its seeds in tests/fuzz/corpus/<target>/; what it
# finds on the way goes to build-fuzz/found/<target>/, outside the tree.
# Prints the runs per target. Any finding (a broken rule, a sanitizer report,
# a leak, a hang) fails the script; its input is copied into the target's
# corpus in the tree, so the test suite replays it from then on.
# Usage: tools/fuzz.sh [SECONDS]     BUILD_JOBS=N limits the build's jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
case "$seconds" in
  '' | *[!0-9]*) echo "usage: tools/fuzz.sh [SECONDS]" >&2; exit 2 ;;
esac

tools/deps.sh
build_dir=build-fuzz
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVEXO_FUZZ=ON -DVEXO_BUILD_TESTS=OFF -DVEXO_BUILD_BENCH=OFF -DVEXO_BUILD_APP=OFF >/dev/null
cmake --build "$build_dir" --parallel "${BUILD_JOBS:-$(nproc)}" --target vexo_fuzz_targets

targets=()
for program in "$build_dir"/tests/fuzz/fuzz_*; do
  [ -x "$program" ] && [ -f "$program" ] && targets+=("$(basename "$program" | sed 's/^fuzz_//')")
done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $build_dir/tests/fuzz" >&2; exit 1; }

logs=$build_dir/logs
artifacts=$build_dir/artifacts
mkdir -p "$logs" "$artifacts"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# One target: its own found-corpus first (libFuzzer writes new inputs into the
# first directory), the seeds second. A dictionary beside the source is used.
run_target() {
  local name=$1 found=$build_dir/found/$1
  local dict=tests/fuzz/$name.dict
  local options=(-max_total_time="$seconds" -print_final_stats=1 -timeout=30 -rss_limit_mb=2048
                 -artifact_prefix="$artifacts/$name-")
  [ -f "$dict" ] && options+=(-dict="$dict")
  mkdir -p "$found"
  "$build_dir/tests/fuzz/fuzz_$name" "${options[@]}" "$found" "tests/fuzz/corpus/$name" >"$logs/$name.log" 2>&1
}

rm -f "$artifacts"/* "$logs"/*.status
echo "Fuzzing ${targets[*]} for $seconds s each"
max_jobs=$(nproc)
running=0
for name in "${targets[@]}"; do
  if [ "$running" -ge "$max_jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  { status=0; run_target "$name" || status=$?; echo "$status" >"$logs/$name.status"; } &
  running=$((running + 1))
done
wait

failed=0
for name in "${targets[@]}"; do
  status=$(cat "$logs/$name.status")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$name.log" | tail -n 1)
  if [ "$status" -eq 0 ]; then
    printf '%-24s %12s runs\n' "$name" "${runs:-?}"
    continue
  fi
  failed=1
  printf '%-24s %12s runs  FAILED (status %d), log: %s\n' "$name" "${runs:-?}" "$status" "$logs/$name.log"
  grep -E '^(==[0-9]+==ERROR|SUMMARY|.*rule broken|.*runtime error)' "$logs/$name.log" | head -n 5 || true
  for input in "$artifacts/$name-"*; do
    [ -f "$input" ] || continue
    cp "$input" "tests/fuzz/corpus/$name/"
    echo "  kept in the corpus: tests/fuzz/corpus/$name/$(basename "$input")" \
         "(minimize: $build_dir/tests/fuzz/fuzz_$name -minimize_crash=1 -runs=100000 $input)"
  done
done
exit $failed
