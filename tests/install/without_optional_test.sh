#!/usr/bin/env bash
# Configures the project as on a machine without Qt, without the peer
# libraries (Crypto++, Botan, OpenSSL) and without Google Benchmark: the
# library, vexo-cli and the tests that need no peer are still built, and the
# configure output names what is left out.
# Usage: without_optional_test.sh SOURCE_DIR WORK_DIR GENERATOR
set -euo pipefail
source=$1 work=$2 generator=$3

rm -rf "$work"
# pkg-config finds nothing; the CMake packages are switched off.
PKG_CONFIG_LIBDIR=/nonexistent PKG_CONFIG_PATH= \
  cmake -S "$source" -B "$work" -G "$generator" \
        -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON -DCMAKE_DISABLE_FIND_PACKAGE_OpenSSL=ON \
        -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$work.log" 2>&1 || { cat "$work.log" >&2; exit 1; }

status=0
for said in "the window (vexo) is left out" "cipher_peer_tests is left out" "the benchmarks are left out"; do
  grep -qF -- "$said" "$work.log" || { echo "configure output does not say: $said" >&2; status=1; }
done
targets=$(cmake --build "$work" --target help)
for kept in vexo-cli vexo_protection vexo_hash vexo_cipher vexo_ciphers vexo_managers cipher_tests conformance_tests; do
  grep -qE "(^|[[:space:]])$kept(:|[[:space:]]|\$)" <<<"$targets" || { echo "target $kept is missing" >&2; status=1; }
done
for left in vexo cipher_peer_tests vexo_bench; do
  ! grep -qE "(^|[[:space:]])$left(:|[[:space:]]|\$)" <<<"$targets" || { echo "target $left is still there" >&2; status=1; }
done
[ $status -eq 0 ] || cat "$work.log" >&2
exit $status
