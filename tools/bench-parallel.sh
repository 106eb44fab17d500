#!/usr/bin/env bash
# Parallel decryption by thread count: vexo-cli decrypts a Blowfish cts file
# with -j 1, 2, 3, 8 and all, each run pinned with taskset to as many cores
# as it has threads, optionally with a busy loop on each of those cores
# (stress-ng), so that the run shares its cores with other work. The thread
# counts are interleaved round by round; prints the median seconds with the
# range, and the scaling: the single-thread time over (threads x time), 1.0
# meaning every thread codes as fast as one alone. The same rounds copy the
# file with dd (flushed, as the decryption's output is) on the same cores
# under the same load: no run that reads and writes the file can be faster,
# so "of best" is the larger of the ideal time (single-thread time over
# threads) and the copy's time, over the run's time.
# Not a test: CI does not run it.
#
# Usage: tools/bench-parallel.sh [BUILD_DIR] [SIZE_MIB] [ROUNDS]
#   (defaults: build, 256, 5). DIR=/dev/shm puts the files on tmpfs (default:
#   a folder under TMPDIR or /tmp). LOAD=1 runs a busy loop on each core of
#   the run. THREADS="1 2 3 8 15" sets the counts; "all" is every core.
#   OTHER=/path/to/vexo-cli adds another build (an older one, say), run in
#   the same rounds; its rows come second.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
size_mib=${2:-256}
rounds=${3:-5}
cli=$(realpath "$build_dir/cli/vexo-cli")
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 1; }
clis=("$cli")
[ -n "${OTHER:-}" ] && clis+=("$(realpath "$OTHER")")
clis+=(copy)
cores=$(nproc)
threads=${THREADS:-"1 2 3 8 all"}
threads=${threads//all/$cores}

work=$(mktemp -d "${DIR:-${TMPDIR:-/tmp}}/vexo-bench-parallel-XXXXXX")
stress_pid=""
cleanup() {
  [ -n "$stress_pid" ] && kill "$stress_pid" 2> /dev/null && wait "$stress_pid" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export VEXO_BENCH_KEY="a passphrase for the benchmark"
head -c "$((size_mib * 1024 * 1024))" /dev/urandom > "$work/plain"
"$cli" encrypt -a Blowfish -m cts --passphrase-env VEXO_BENCH_KEY --force "$work/plain" "$work/coded" 2> /dev/null
rm "$work/plain"

# One decryption by CLI on cores 0..T-1 with T threads, with T busy loops there under LOAD.
run() {
  local which=$1 t=$2 list t0 t1
  list=0
  [ "$t" -gt 1 ] && list=0-$((t - 1))  # stress-ng refuses a range "0-0"
  if [ -n "${LOAD:-}" ]; then
    stress-ng --cpu "$t" --taskset "$list" --quiet > /dev/null 2>&1 &
    stress_pid=$!
    sleep 0.3
  fi
  # The previous run's output goes first, outside the timing: replacing it
  # would make this run pay for freeing (and discarding) its blocks.
  rm -f "$work/out"
  sync -f "$work"
  t0=$(date +%s.%N)
  if [ "${clis[$which]}" = copy ]; then
    taskset -c "$list" dd if="$work/coded" of="$work/out" bs=1M conv=fsync status=none
  else
    taskset -c "$list" "${clis[$which]}" decrypt -a Blowfish -m cts --passphrase-env VEXO_BENCH_KEY --force \
      --no-progress -j "$t" "$work/coded" "$work/out" 2> /dev/null
  fi
  t1=$(date +%s.%N)
  if [ -n "$stress_pid" ]; then
    kill "$stress_pid"
    wait "$stress_pid" 2> /dev/null || true
    stress_pid=""
  fi
  echo "$which $t $(echo "$t1 - $t0" | bc -l)"
}

results=$work/results
# Each round starts with another of the programs, so that none always runs
# first or after the same one.
for round in $(seq "$rounds"); do
  for t in $threads; do
    for i in "${!clis[@]}"; do run "$(((i + round) % ${#clis[@]}))" "$t" >> "$results"; done
  done
done

echo "decrypt ${size_mib} MiB, Blowfish cts, in ${DIR:-${TMPDIR:-/tmp}}, ${LOAD:+with a busy loop on each core, }$rounds rounds"
python3 - "$results" "${clis[@]}" << 'EOF'
import statistics, sys
times = {}
for line in open(sys.argv[1]):
    which, t, s = line.split()
    times.setdefault(int(which), {}).setdefault(int(t), []).append(float(s))
names = sys.argv[2:]
copy = {t: statistics.median(v) for t, v in times[names.index("copy")].items()}
for which in sorted(times):
    if names[which] == "copy":
        continue
    runs = times[which]
    one = statistics.median(runs[min(runs)]) * min(runs)
    print(names[which])
    print(f"{'threads':>7}  {'median s':>8}  {'range s':>13}  {'scaling':>7}  {'copy s':>6}  {'of best':>7}")
    for t in sorted(runs):
        v = runs[t]
        m = statistics.median(v)
        best = max(one / t, copy[t])
        print(f"{t:>7}  {m:8.3f}  {min(v):6.3f}-{max(v):6.3f}  {one / (t * m):7.2f}  {copy[t]:6.3f}  {best / m:7.2f}")
EOF
