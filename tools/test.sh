#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
# Usage: tools/test.sh [--sanitize]   (--sanitize: AddressSanitizer + UBSan build)
# The plain builds treat every warning as an error (VEXO_WERROR).
# The compiler is the one CXX names (GCC by default); a Clang build gets its
# own build directory, build-clang. CMAKE_BUILD_PARALLEL_LEVEL=N limits the
# build's jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== Checking the Debian packages that building and testing need"
tools/deps.sh
build_dir=build
compiler=${CXX:-the default C++ compiler}
case "${CXX:-}" in
  *clang*) build_dir=build-clang ;;
esac
kind=Release
werror=-DVEXO_WERROR=ON
if [ "${1:-}" = "--sanitize" ]; then
  werror=
  build_dir=$build_dir-sanitize
  kind="AddressSanitizer and UndefinedBehaviorSanitizer"
  export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
echo "== Configuring and building $build_dir/ with $compiler ($kind): the programs, the tests, the benchmarks"
BUILD_DIR=$build_dir tools/build.sh "$@" $werror
echo "== Running the test suite in $build_dir/, $(nproc) tests at a time"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)"
