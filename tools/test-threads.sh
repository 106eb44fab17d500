#!/usr/bin/env bash
# Runs the tests that use more than one thread (parallel decryption, the
# thread pool, cancellation, vexo-cli with -j) under ThreadSanitizer, in the
# build directory build-tsan. Any report of a race fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/deps.sh
build_dir=build-tsan
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXO_BUILD_APP=OFF -DVEXO_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
cmake --build "$build_dir" --parallel --target cipher_tests protection_tests cli_tests

# halt_on_error: a race ends the process with a failure status, so a test
# that runs vexo-cli as a child sees it too.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
"$build_dir/tests/cipher_tests" --gtest_filter='*Parallel*'
"$build_dir/tests/protection_tests" --gtest_filter='*ThreadPool*:*Cancel*'
# ThreadSanitizer holds a signal back until the thread leaves the system call
# it waits in, and the passphrase prompt's read is restarted after a signal
# (SA_RESTART), so Ctrl-C at the prompt never arrives under it: that dialogue
# runs on one thread and is left to the other builds.
"$build_dir/tests/cli_tests" --gtest_filter='-*TerminalDialoguesThatFailRestoreTheEcho*'
