#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite.
# Usage: tools/test.sh [--sanitize]   (--sanitize: AddressSanitizer + UBSan build)
# The compiler is the one CXX names (GCC by default); a Clang build gets its
# own build directory, build-clang.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/deps.sh
build_dir=build
case "${CXX:-}" in
  *clang*) build_dir=build-clang ;;
esac
if [ "${1:-}" = "--sanitize" ]; then
  build_dir=$build_dir-sanitize
  export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
BUILD_DIR=$build_dir tools/build.sh "$@"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)"
