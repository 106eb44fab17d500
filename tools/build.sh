#!/usr/bin/env bash
# Configures and builds Vexo into BUILD_DIR (default: build).
# Usage: tools/build.sh [--sanitize] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build}
args=(-DCMAKE_BUILD_TYPE=Release)
if [ "${1:-}" = "--sanitize" ]; then
  shift
  build_dir=${BUILD_DIR:-build-sanitize}
  args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXO_SANITIZE=ON -DVEXO_BUILD_BENCH=OFF)
fi

cmake -S . -B "$build_dir" -G Ninja "${args[@]}" "$@"
cmake --build "$build_dir" --parallel
