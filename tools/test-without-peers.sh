#!/usr/bin/env bash
# Builds and runs the test suite without the peer libraries
# (-DVEXO_TEST_PEERS=OFF), in the build directory build-nopeers: every test
# that needs no peer is built and passes without them.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build-nopeers
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEXO_TEST_PEERS=OFF -DVEXO_BUILD_APP=OFF \
  -DVEXO_BUILD_BENCH=OFF -DVEXO_WERROR=ON
cmake --build "$build_dir"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)"
