#!/usr/bin/env bash
# Times vexo-cli on a large file beside the usual command-line tools doing the
# same work: encrypt and decrypt (Blowfish, cmCTS and cmCBC) beside
# "openssl enc -bf-cbc", and hash (MD5, SHA-1, RIPEMD-160) beside
# "openssl dgst", rhash, md5sum and sha1sum. Prints the best of N runs of each
# and the ratio of the fastest peer's time to ours (above 1: we are faster).
# Not a test: CI does not run it.
#
# vexo-cli flushes its output to the disk before it takes the output's name;
# openssl does not. Each run replaces the previous run's output, and on a file
# system mounted with "discard" that flush also waits for the blocks of the
# replaced file to be discarded; LD_PRELOAD a no-op fsync to see the share.
#
# Usage: tools/bench-files.sh [BUILD_DIR] [SIZE_MIB] [RUNS]
#   (defaults: build, 256, 3). Set CORES="3" to pin every run with taskset;
#   leave it empty to let decryption use every core.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
size_mib=${2:-256}
runs=${3:-3}
cli=$build_dir/cli/vexo-cli
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
input=$work/input
head -c "$((size_mib * 1024 * 1024))" /dev/urandom > "$input"
export VEXO_BENCH_KEY="a passphrase for the benchmark"
key_hex=0123456789abcdef0123456789abcdef
iv_hex=0000000000000000

pin=()
[ -n "${CORES:-}" ] && pin=(taskset -c "$CORES")

# Best wall-clock seconds of RUNS runs of a command (output to /dev/null or a
# file inside the work folder).
best() {
  local best_s="" t0 t1 s
  for _ in $(seq "$runs"); do
    t0=$(date +%s.%N)
    "${pin[@]}" "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; echo 0; return; }
    t1=$(date +%s.%N)
    s=$(echo "$t1 - $t0" | bc -l)
    if [ -z "$best_s" ] || [ "$(echo "$s < $best_s" | bc -l)" = 1 ]; then best_s=$s; fi
  done
  echo "$best_s"
}

have() { command -v "$1" > /dev/null 2>&1; }

row() {  # name ours_seconds peer_name peer_seconds...
  local name=$1 ours=$2
  shift 2
  local fastest="" fastest_s="" line=""
  while [ $# -ge 2 ]; do
    line+=$(printf "%s %.3f s, " "$1" "$2")
    if [ "$2" != 0 ] && { [ -z "$fastest_s" ] || [ "$(echo "$2 < $fastest_s" | bc -l)" = 1 ]; }; then
      fastest=$1
      fastest_s=$2
    fi
    shift 2
  done
  local rate ratio="-"
  rate=$(echo "$size_mib / $ours" | bc -l)
  [ -n "$fastest_s" ] && ratio=$(printf "%.2f" "$(echo "$fastest_s / $ours" | bc -l)")
  printf "| %s | %.3f s | %.0f MiB/s | %s | %s | %s |\n" "$name" "$ours" "$rate" "${fastest:--}" "$ratio" "${line%, }"
}

echo "| work on ${size_mib} MiB | vexo-cli | rate | fastest peer | ratio | peers |"
echo "|---|---:|---:|---|---:|---|"

for mode in cts cbc; do
  ours=$(best "$cli" encrypt --force -a Blowfish -m "$mode" --passphrase-env VEXO_BENCH_KEY "$input" "$work/enc.$mode")
  ossl=$(best openssl enc -bf-cbc -provider legacy -provider default -nopad -K "$key_hex" -iv "$iv_hex" \
    -in "$input" -out "$work/ossl.enc")
  row "encrypt Blowfish $mode" "$ours" "openssl-enc-bf-cbc" "$ossl"
  ours=$(best "$cli" decrypt --force -a Blowfish -m "$mode" --passphrase-env VEXO_BENCH_KEY "$work/enc.$mode" "$work/dec.$mode")
  ossl=$(best openssl enc -d -bf-cbc -provider legacy -provider default -nopad -K "$key_hex" -iv "$iv_hex" \
    -in "$work/ossl.enc" -out "$work/ossl.dec")
  row "decrypt Blowfish $mode" "$ours" "openssl-enc-bf-cbc" "$ossl"
  cmp -s "$input" "$work/dec.$mode" || echo "decrypt $mode did not restore the input" >&2
done

hash_row() {  # our name, openssl name, rhash option, coreutils tool
  local ours peers=()
  ours=$(best "$cli" hash -a "$1" "$input")
  peers+=("openssl-dgst" "$(best openssl dgst -"$2" -provider legacy -provider default "$input")")
  have rhash && peers+=("rhash" "$(best rhash "$3" "$input")")
  [ -n "$4" ] && have "$4" && peers+=("$4" "$(best "$4" "$input")")
  row "hash $1" "$ours" "${peers[@]}"
}
hash_row "Message Digest 5" md5 --md5 md5sum
hash_row "Secure Hash Algorithm 1" sha1 --sha1 sha1sum
hash_row "Ripe Message Digest 160" ripemd160 --ripemd160 ""
