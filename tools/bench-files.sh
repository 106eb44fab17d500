#!/usr/bin/env bash
# Times vexo-cli on files beside the usual command-line tools doing the same
# work: encrypt and decrypt (Blowfish, cmCTS and cmCBC) beside
# "openssl enc -bf-cbc"; hash (MD5, SHA-1, RIPEMD-160) beside "openssl dgst",
# rhash, md5sum and sha1sum; many files in one vexo-cli call (1000 x 1 MiB,
# 10000 x 4 KiB) beside "openssl enc" once per file under "xargs -P"; and the
# parallel scaling of decryption. Not a test: CI does not run it.
#
# Every row runs its contestants in turn, vexo-cli first (A, B, C, A, B,
# C...), RUNS rounds, so that a change in the machine's load falls on all of
# them; each figure is the median of the RUNS runs with the range (min-max)
# beside it, and the ratio is the fastest peer's median time over ours (above
# 1: we are faster).
#
# vexo-cli's -j and xargs' -P are the cores the runs may use: those of
# CORES="2,3" (the script and every run are pinned there with taskset), or
# else those of this script's own affinity (run it under taskset). No run is given more threads
# than those cores. The parallel scaling rows decrypt the large file at -j 1,
# 2, 3, 8 and all those cores, each count up to the cores; each rate is set
# beside threads x the rate at -j 1.
#
# vexo-cli flushes its output to the disk before it takes the output's name;
# openssl does not. Each run replaces the previous run's output, and on a file
# system mounted with "discard" that flush also waits for the blocks of the
# replaced file to be discarded; LD_PRELOAD a no-op fsync to see the share.
# The many-file rows flush a thousand outputs and more: give a WORK_DIR on
# tmpfs (/dev/shm) to leave the disk out of them.
#
# Usage: tools/bench-files.sh [BUILD_DIR] [SIZE_MIB] [RUNS] [WORK_DIR]
#   (defaults: build, 256, 5, $TMPDIR or /tmp). MANY=0 leaves the many-file
#   rows out; SERIAL=1 adds openssl run serially once per file to them.
set -euo pipefail
# With CORES the whole script runs pinned, and so does every run it starts.
if [ -n "${CORES:-}" ] && [ -z "${VEXO_BENCH_PINNED:-}" ]; then
  VEXO_BENCH_PINNED=1 exec taskset -c "$CORES" "$0" "$@"
fi
cd "$(dirname "$0")/.."

build_dir=${1:-build}
size_mib=${2:-256}
runs=${3:-5}
parent=${4:-${TMPDIR:-/tmp}}
cli=$PWD/$build_dir/cli/vexo-cli
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 1; }
command -v openssl > /dev/null || { echo "openssl is needed" >&2; exit 1; }

# nproc counts the processors of its own affinity: under taskset, the
# pinned cores.
jobs=$(nproc)

work=$(mktemp -d "$parent/vexo-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
input=$work/input
head -c "$((size_mib * 1024 * 1024))" /dev/urandom > "$input"
export VEXO_BENCH_KEY="a passphrase for the benchmark"
ossl=(openssl enc -bf-cbc -provider legacy -provider default -nopad -K 0123456789abcdef0123456789abcdef
  -iv 0000000000000000)
key=(--passphrase-env VEXO_BENCH_KEY)

have() { command -v "$1" > /dev/null 2>&1; }

# seconds COMMAND...: the wall-clock seconds of one run.
seconds() {
  local t0 t1
  t0=$(date +%s.%N)
  "$@" > /dev/null 2> "$work/stderr" || { echo "failed: $*: $(cat "$work/stderr")" >&2; exit 1; }
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}

# The median (the mean of the two middle ones for an even count), the least
# and the largest of a list of seconds.
median() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
lowest() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | head -1; }
highest() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | tail -1; }
spread() { printf "%.3f s (%.3f-%.3f)" "$(median "$1")" "$(lowest "$1")" "$(highest "$1")"; }

# contest LABEL FUNCTION...: RUNS rounds of every contestant in turn; the
# times of each are left in times[LABEL], the labels in order in labels.
declare -A times
labels=()
contest() {
  times=()
  labels=()
  local i
  for ((i = 1; i <= $#; i += 2)); do labels+=("${!i}"); done
  for _ in $(seq "$runs"); do
    for ((i = 1; i <= $#; i += 2)); do
      local label=${!i} j=$((i + 1))
      times[$label]="${times[$label]:-} $(seconds "${!j}")"
    done
  done
}

# row NAME MIB: the row of the last contest, the first label being ours.
row() {
  local name=$1 mib=$2 ours=${labels[0]} fastest="" fastest_s="" peers="" label m
  for label in "${labels[@]:1}"; do
    m=$(median "${times[$label]}")
    peers+=$(printf "%s %.3f s, " "$label" "$m")
    if [ -z "$fastest_s" ] || [ "$(echo "$m < $fastest_s" | bc -l)" = 1 ]; then
      fastest=$label
      fastest_s=$m
    fi
  done
  local ours_s ratio="-" peer="-"
  ours_s=$(median "${times[$ours]}")
  if [ -n "$fastest" ]; then
    ratio=$(printf "%.2f (%.2f-%.2f)" "$(echo "$fastest_s / $ours_s" | bc -l)" \
      "$(echo "$(lowest "${times[$fastest]}") / $(highest "${times[$ours]}")" | bc -l)" \
      "$(echo "$(highest "${times[$fastest]}") / $(lowest "${times[$ours]}")" | bc -l)")
    peer="$fastest $(spread "${times[$fastest]}")"
  fi
  printf "| %s | %s | %.0f MiB/s | %s | %s | %s |\n" "$name" "$(spread "${times[$ours]}")" \
    "$(echo "$mib / $ours_s" | bc -l)" "$peer" "$ratio" "${peers%, }"
}

where="this script's affinity"
[ -n "${CORES:-}" ] && where="cores $CORES"
printf "runs: %s of each, interleaved; threads: %s (%s); load average now: %s\n\n" "$runs" "$jobs" \
  "$where" "$(cut -d' ' -f1-3 /proc/loadavg)"
echo "| work | vexo-cli median (range) | rate | fastest peer median (range) | ratio (range) | peers (medians) |"
echo "|---|---:|---:|---|---:|---|"

# ---- one large file ----
for mode in cts cbc; do
  enc_vexo() { "$cli" encrypt "${key[@]}" --force -j "$jobs" -a Blowfish -m "$mode" "$input" "$work/enc.$mode"; }
  enc_ossl() { "${ossl[@]}" -in "$input" -out "$work/ossl.enc"; }
  contest vexo-cli enc_vexo openssl-enc-bf-cbc enc_ossl
  row "encrypt Blowfish $mode, $size_mib MiB" "$size_mib"
  dec_vexo() { "$cli" decrypt "${key[@]}" --force -j "$jobs" -a Blowfish -m "$mode" "$work/enc.$mode" "$work/dec.$mode"; }
  dec_ossl() { "${ossl[@]}" -d -in "$work/ossl.enc" -out "$work/ossl.dec"; }
  contest vexo-cli dec_vexo openssl-enc-bf-cbc dec_ossl
  row "decrypt Blowfish $mode, $size_mib MiB" "$size_mib"
  cmp -s "$input" "$work/dec.$mode" || echo "decrypt $mode did not restore the input" >&2
done

hash_row() {  # our name, openssl name, rhash option, coreutils tool
  local args=()
  eval "hash_vexo() { \"\$cli\" hash -a '$1' \"\$input\"; }"
  eval "hash_ossl() { openssl dgst -$2 -provider legacy -provider default \"\$input\"; }"
  eval "hash_rhash() { rhash $3 \"\$input\"; }"
  eval "hash_coreutils() { $4 \"\$input\"; }"
  args+=(vexo-cli hash_vexo openssl-dgst hash_ossl)
  have rhash && args+=(rhash hash_rhash)
  [ -n "$4" ] && have "$4" && args+=("$4" hash_coreutils)
  contest "${args[@]}"
  row "hash $1, $size_mib MiB" "$size_mib"
}
hash_row "Message Digest 5" md5 --md5 md5sum
hash_row "Secure Hash Algorithm 1" sha1 --sha1 sha1sum
hash_row "Ripe Message Digest 160" ripemd160 --ripemd160 ""

# ---- many files ----
# make_set NAME COUNT KIB: COUNT files of random bytes in $work/NAME.
make_set() {
  mkdir -p "$work/$1" "$work/$1.out"
  head -c "$(($2 * $3 * 1024))" /dev/urandom | split -a 5 -d -b "$(($3 * 1024))" - "$work/$1/f"
}
many_vexo() { "$cli" encrypt "${key[@]}" --force -q -j "$jobs" -a Blowfish -t "$work/$group.out" "$work/$group"/f*; }
many_xargs() {
  printf '%s\0' "$work/$group"/f* | xargs -0 -P "$jobs" -I{} "${ossl[@]}" -in {} -out {}.ossl
  rm -f "$work/$group"/f*.ossl
}
many_serial() { for f in "$work/$group"/f*; do "${ossl[@]}" -in "$f" -out "$work/$group.out/${f##*/}.ossl"; done; }
if [ "${MANY:-1}" != 0 ]; then
  for row in "mib 1000 1024" "kib 10000 4"; do
    read -r group count kib <<<"$row"
    make_set "$group" "$count" "$kib"
    args=(vexo-cli many_vexo "openssl-enc-per-file-xargs-P$jobs" many_xargs)
    [ "${SERIAL:-0}" = 1 ] && args+=(openssl-enc-per-file-serially many_serial)
    contest "${args[@]}"
    label=$([ "$kib" = 1024 ] && echo "$count x 1 MiB" || echo "$count x $kib KiB")
    row "many files: encrypt $label in one call" "$(echo "$count * $kib / 1024" | bc -l)"
    rm -rf "${work:?}/$group" "${work:?}/$group.out"
  done
fi

# ---- parallel scaling ----
# Decryption of the large file at each thread count up to the cores, beside
# threads x the rate at one thread (1.00: the threads add up fully).
echo
echo "| parallel scaling: decrypt Blowfish cts, $size_mib MiB | median (range) | rate | of threads x the 1-thread rate |"
echo "|---|---:|---:|---:|"
counts=() skipped=()
for t in 1 2 3 8 "$jobs"; do
  if [ "$t" -gt "$jobs" ]; then skipped+=("$t"); continue; fi
  [[ " ${counts[*]} " != *" $t "* ]] && counts+=("$t")
done
args=()
for t in "${counts[@]}"; do
  eval "scale_$t() { \"\$cli\" decrypt \"\${key[@]}\" --force -j $t -a Blowfish -m cts \"\$work/enc.cts\" \"\$work/dec.cts\"; }"
  args+=("-j $t" "scale_$t")
done
contest "${args[@]}"
one=$(median "${times[-j 1]}")
for t in "${counts[@]}"; do
  m=$(median "${times[-j $t]}")
  name="-j $t"
  [ "$t" = "$jobs" ] && name+=" (all)"
  printf "| %s | %s | %.0f MiB/s | %.2f |\n" "$name" "$(spread "${times[-j $t]}")" "$(echo "$size_mib / $m" | bc -l)" \
    "$(echo "$one / ($t * $m)" | bc -l)"
done
[ ${#skipped[@]} -eq 0 ] || echo "(-j ${skipped[*]}: more threads than the $jobs cores, left out)"
