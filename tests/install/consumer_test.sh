#!/usr/bin/env bash
# Stages an install of the build tree (DESTDIR) and builds a small consumer
# project against it twice: with find_package(Vexo) and with pkg-config. Both
# consumers must find only the staged files, build and run.
# Usage: consumer_test.sh BUILD_DIR WORK_DIR GENERATOR CXX [FLAGS]
set -euo pipefail
build=$1 work=$2 generator=$3 cxx=$4 flags=${5:-}
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work"
mkdir -p "$work"
DESTDIR="$work/stage" cmake --install "$build" --prefix /opt/vexo >"$work/install.log"
prefix=$work/stage/opt/vexo

# The headers keep their folders, so both include forms resolve.
for header in cipher/cipher.h hash/hash.h protection/protection.h ciphers/blowfish.h managers/cipher_manager.h; do
  [ -f "$prefix/include/vexo/$header" ] || { echo "not staged: include/vexo/$header" >&2; exit 1; }
done

cmake -S "$here/consumer" -B "$work/cmake-build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" \
      -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags"
vexo_dir=$(sed -n 's/^Vexo_DIR:PATH=//p' "$work/cmake-build/CMakeCache.txt")
case "$vexo_dir" in
  "$prefix"/*) ;;
  *) echo "find_package(Vexo) took $vexo_dir, not the staged package" >&2; exit 1 ;;
esac
cmake --build "$work/cmake-build"
"$work/cmake-build/vexo_consumer"

pc=$(find "$prefix" -name vexo.pc)
[ -n "$pc" ] || { echo "vexo.pc not staged" >&2; exit 1; }
pc_flags=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags --libs vexo)
case "$pc_flags" in
  *"-I$prefix/"*) ;;
  *) echo "pkg-config flags do not name the staged headers: $pc_flags" >&2; exit 1 ;;
esac
# shellcheck disable=SC2086  # the flags are words
"$cxx" $flags "$here/consumer/main.cpp" $pc_flags -o "$work/pkg-config-consumer"
"$work/pkg-config-consumer"
