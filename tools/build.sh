#!/usr/bin/env bash
# Configures and builds Vexo into BUILD_DIR (default: build).
# Usage: tools/build.sh [--sanitize] [extra cmake arguments...]
# TARGETS="a b" builds only those targets; CMAKE_BUILD_PARALLEL_LEVEL=N limits
# the build's jobs (Ninja's own default otherwise).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build}
args=(-DCMAKE_BUILD_TYPE=Release)
if [ "${1:-}" = "--sanitize" ]; then
  shift
  build_dir=${BUILD_DIR:-build-sanitize}
  args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXO_SANITIZE=address,undefined -DVEXO_BUILD_BENCH=OFF)
fi

targets=()
for target in ${TARGETS:-}; do targets+=(--target "$target"); done
cmake -S . -B "$build_dir" -G Ninja "${args[@]}" "$@"
cmake --build "$build_dir" "${targets[@]}"
