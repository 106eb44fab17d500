#!/usr/bin/env bash
# Stages an install of the build tree (DESTDIR) and builds a small consumer
# project against it twice: with find_package(Vexo) and with pkg-config. Both
# consumers must find only the staged files, build and run. The framework
# example of README.md, taken from between its markers, is built both ways
# too, and must print what it says.
# Usage: consumer_test.sh BUILD_DIR WORK_DIR GENERATOR CXX [FLAGS]
set -euo pipefail
build=$1 work=$2 generator=$3 cxx=$4 flags=${5:-}
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work"
mkdir -p "$work"
example=$work/readme_example.cpp
awk '/^<!-- framework example: end -->$/ { on = 0 }
     on && !/^```/ { print }
     /^<!-- framework example: begin -->$/ { on = 1 }' "$here/../../README.md" >"$example"
grep -q 'int main' "$example" || { echo "README.md has no framework example between its markers" >&2; exit 1; }

# The example prints the RIPEMD-256 digest of "abc", the coded buffer in base
# 64 and the decoded buffer, and succeeds when that is the text it coded.
check_example() {
  local out
  out=$("$1") || { echo "$1 failed: $out" >&2; exit 1; }
  mapfile -t lines <<<"$out"
  local digest=afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65  # the published digest
  [ ${#lines[@]} -eq 3 ] && [ "${lines[0]}" = "$digest" ] &&
    [ "$(base64 -d <<<"${lines[1]}" | wc -c)" -eq "$(printf %s "${lines[2]}" | wc -c)" ] &&
    [ "$(printf %s "${lines[2]}" | base64 -w0)" != "${lines[1]}" ] ||
    { echo "$1 printed: $out" >&2; exit 1; }
}
DESTDIR="$work/stage" cmake --install "$build" --prefix /opt/vexo >"$work/install.log"
prefix=$work/stage/opt/vexo

# The headers keep their folders under include/vexo and include each other
# relative to themselves: all of them at once compile with the include folder
# alone on the path.
for header in cipher/cipher.h hash/hash.h protection/protection.h ciphers/blowfish.h managers/cipher_manager.h; do
  [ -f "$prefix/include/vexo/$header" ] || { echo "not staged: include/vexo/$header" >&2; exit 1; }
done
(cd "$prefix/include" && find vexo -name '*.h' | sort | sed 's/.*/#include <&>/') >"$work/all_headers.cpp"
# shellcheck disable=SC2086
"$cxx" $flags -std=c++20 -fsyntax-only -I"$prefix/include" "$work/all_headers.cpp" ||
  { echo "the staged headers do not compile with only -I$prefix/include" >&2; exit 1; }
# The CMake package and vexo.pc give that folder and no other.
targets=$(find "$prefix" -name VexoTargets.cmake)
includes=$(sed -n 's/.*INTERFACE_INCLUDE_DIRECTORIES "\(.*\)"/\1/p' "$targets" | sort -u)
[ "$includes" = '${_IMPORT_PREFIX}/include' ] || { echo "the CMake package's include folders: $includes" >&2; exit 1; }

cmake -S "$here/consumer" -B "$work/cmake-build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" \
      -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
      -DVEXO_README_EXAMPLE="$example"
vexo_dir=$(sed -n 's/^Vexo_DIR:PATH=//p' "$work/cmake-build/CMakeCache.txt")
case "$vexo_dir" in
  "$prefix"/*) ;;
  *) echo "find_package(Vexo) took $vexo_dir, not the staged package" >&2; exit 1 ;;
esac
cmake --build "$work/cmake-build"
"$work/cmake-build/vexo_consumer"
check_example "$work/cmake-build/vexo_readme_example"

pc=$(find "$prefix" -name vexo.pc)
[ -n "$pc" ] || { echo "vexo.pc not staged" >&2; exit 1; }
pc_flags=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags --libs vexo)
# vexo.pc finds its prefix from where it lies: ${pcfiledir}/../.. here.
pc_includes=$(tr ' ' '\n' <<<"$pc_flags" | sed -n 's/^-I//p' | xargs -r realpath -m)
[ "$pc_includes" = "$(realpath -m "$prefix/include")" ] || { echo "pkg-config's include flags name more than $prefix/include: $pc_flags" >&2; exit 1; }
# shellcheck disable=SC2086  # the flags are words
"$cxx" $flags "$here/consumer/main.cpp" $pc_flags -o "$work/pkg-config-consumer"
"$work/pkg-config-consumer"
# shellcheck disable=SC2086
"$cxx" $flags "$example" $pc_flags -o "$work/pkg-config-example"
check_example "$work/pkg-config-example"
