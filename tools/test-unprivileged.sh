#!/usr/bin/env bash
# Runs the file-handling tests (the protection and vexo-cli programs) as a
# user without privileges, so that the cases root cannot see (a read-only
# destination, a directory that may be written but not read, another user's
# file) execute too. As root it uses the system user vexo-test, created when
# missing; run by any other user it runs them as that user.
# Usage: tools/test-unprivileged.sh   (after tools/test.sh has built BUILD_DIR, default build)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build}
user=vexo-test
programs=(protection_tests cli_tests)

run_tests() {
  # $1: the build directory; the rest: how to become the user.
  local dir=$1 program
  shift
  for program in "${programs[@]}"; do
    echo "== $program as $user (uid $("$@" id -u))"
    "$@" env HOME=/tmp TMPDIR=/tmp "$dir/tests/$program" --gtest_brief=1
  done
}

if [ "$(id -u)" -ne 0 ]; then
  user=$(id -un)
  run_tests "$build_dir" env
  exit 0
fi

id -u "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
as_user=(setpriv --reuid="$user" --regid="$user" --clear-groups)

# The tests find their data and vexo-cli by absolute paths inside the tree.
# A tree the user cannot reach (a clone under /root, say) is copied to a
# directory the user can, and the two programs are built there.
if "${as_user[@]}" test -x "$PWD/$build_dir/tests/cli_tests" -a -r "$PWD/CMakeLists.txt"; then
  run_tests "$PWD/$build_dir" "${as_user[@]}"
  exit 0
fi

copy=$(mktemp -d /tmp/vexo-unprivileged-XXXXXX)
trap 'rm -rf "$copy"' EXIT
chmod 755 "$copy"
echo "== $PWD is out of $user's reach: building the file tests in $copy"
git ls-files -z | xargs -0 cp --parents -t "$copy"
chmod -R a+rX "$copy"
cmake -S "$copy" -B "$copy/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXO_BUILD_APP=OFF -DVEXO_BUILD_BENCH=OFF >/dev/null
cmake --build "$copy/build" --parallel --target "${programs[@]}"
chmod -R a+rX "$copy/build"
run_tests "$copy/build" "${as_user[@]}"
