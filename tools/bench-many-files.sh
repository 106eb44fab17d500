#!/usr/bin/env bash
# Times vexo-cli encrypting many files in one call beside "openssl enc" run
# once per file, serially and with "xargs -P": 1000 files of 1 MiB and 10000
# files of 4 KiB (Blowfish; vexo-cli in cmCTS, openssl in CBC without
# padding, the closest it offers). The runs of all tools are interleaved, and
# each figure is the median of RUNS runs with the range beside it. The
# many-file rate is also set beside the ideal: the threads vexo-cli codes on
# times the rate at which it encrypts one large file on one thread.
# Not a test: CI does not run it.
#
# The files live in WORK_DIR, by default a fresh folder on /dev/shm (tmpfs),
# so that the disk does not set the figures: vexo-cli flushes every output
# before it takes its name, and on a disk a thousand flushes are what one
# would time. Give a folder on a disk to see that.
#
# Usage: tools/bench-many-files.sh [BUILD_DIR] [RUNS] [WORK_DIR]
#   (defaults: build, 5, /dev/shm). JOBS=N sets vexo-cli's -j and xargs' -P
#   (default: the processor threads).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
runs=${2:-5}
parent=${3:-/dev/shm}
jobs=${JOBS:-$(nproc)}
cli=$PWD/$build_dir/cli/vexo-cli
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 1; }
command -v openssl > /dev/null || { echo "openssl is needed" >&2; exit 1; }

work=$(mktemp -d "$parent/vexo-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export VEXO_BENCH_KEY="a passphrase for the benchmark"
ossl=(openssl enc -bf-cbc -provider legacy -provider default -nopad -K 0123456789abcdef0123456789abcdef -iv 0000000000000000)

# make_set NAME COUNT KIB: COUNT files of random bytes in $work/NAME.
make_set() {
  mkdir -p "$work/$1" "$work/$1.out"
  head -c "$(($2 * $3 * 1024))" /dev/urandom | split -a 5 -d -b "$(($3 * 1024))" - "$work/$1/f"
}
make_set mib 1000 1024
make_set kib 10000 4
head -c $((256 << 20)) /dev/urandom > "$work/large"

seconds() {  # seconds COMMAND...: the wall-clock time of one run
  local t0 t1
  t0=$(date +%s.%N)
  "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}

vexo_many() { "$cli" encrypt --force -q -j "$jobs" --passphrase-env VEXO_BENCH_KEY -t "$work/$1.out" "$work/$1"/f*; }
ossl_serial() { for f in "$work/$1"/f*; do "${ossl[@]}" -in "$f" -out "$work/$1.out/${f##*/}"; done; }
ossl_parallel() {
  printf '%s\0' "$work/$1"/f* | xargs -0 -P "$jobs" -I{} "${ossl[@]}" -in {} -out {}.ossl
  rm -f "$work/$1"/f*.ossl
}
vexo_single() { "$cli" encrypt --force -q --passphrase-env VEXO_BENCH_KEY "$work/large" "$work/large.vx"; }

declare -A times
record() { times[$1]="${times[$1]:-} $2"; }
for run in $(seq "$runs"); do
  record single "$(seconds vexo_single)"
  for set in mib kib; do
    record "$set vexo" "$(seconds vexo_many "$set")"
    record "$set xargs" "$(seconds ossl_parallel "$set")"
    record "$set serial" "$(seconds ossl_serial "$set")"
  done
  echo "run $run of $runs done" >&2
done

# median LIST: the middle value (the mean of the two middle ones for an even count).
median() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
lowest() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | head -1; }
highest() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | tail -1; }

single=$(median "${times[single]}")
single_rate=$(echo "256 / $single" | bc -l)
printf "one file of 256 MiB on one thread: %.3f s (%.3f to %.3f), %.0f MiB/s\n" "$single" \
  "$(lowest "${times[single]}")" "$(highest "${times[single]}")" "$single_rate"
printf "threads: %s of %s; load average now: %s\n\n" "$jobs" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
echo "| files | tool | median | range | MiB/s | files/s | of threads x one-file rate |"
echo "|---|---|---:|---:|---:|---:|---:|"
for set in mib kib; do
  if [ "$set" = mib ]; then count=1000 mib=1000 label="1000 x 1 MiB"; else count=10000 mib=$(echo "10000 * 4 / 1024" | bc -l) label="10000 x 4 KiB"; fi
  for tool in vexo xargs serial; do
    list=${times["$set $tool"]}
    m=$(median "$list")
    case $tool in
      vexo) name="vexo-cli encrypt -t, one call" ;;
      xargs) name="openssl enc per file, xargs -P $jobs" ;;
      serial) name="openssl enc per file, serially" ;;
    esac
    ratio="-"
    [ "$tool" = vexo ] && ratio=$(printf "%.2f" "$(echo "($mib / $m) / ($jobs * $single_rate)" | bc -l)")
    printf "| %s | %s | %.3f s | %.3f to %.3f s | %.0f | %.0f | %s |\n" "$label" "$name" "$m" "$(lowest "$list")" \
      "$(highest "$list")" "$(echo "$mib / $m" | bc -l)" "$(echo "$count / $m" | bc -l)" "$ratio"
  done
done
