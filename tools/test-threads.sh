#!/usr/bin/env bash
# Runs the tests that use more than one thread (those labelled "threads":
# parallel decryption, the thread pool, cancellation, vexo-cli with -j) under
# ThreadSanitizer, in the build directory build-tsan. Any report of a race
# fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/deps.sh
build_dir=build-tsan
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXO_BUILD_APP=OFF -DVEXO_BUILD_BENCH=OFF \
  -DVEXO_SANITIZE=thread -DCMAKE_CXX_FLAGS= -DCMAKE_EXE_LINKER_FLAGS=
cmake --build "$build_dir" --parallel --target vexo_thread_tests

# halt_on_error: a race ends the process with a failure status, so a test
# that runs vexo-cli as a child sees it too.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
ctest --test-dir "$build_dir" --label-regex '^threads$' --output-on-failure --parallel "$(nproc)"
