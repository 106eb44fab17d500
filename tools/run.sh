#!/usr/bin/env bash
# Installs what is missing, builds the two programs (not the tests or the
# benchmarks) into build/ and starts one: the window where there is a display,
# otherwise the command-line companion with the given arguments.
# CMAKE_BUILD_PARALLEL_LEVEL=N limits the build's jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== Checking the Debian packages that building the programs needs"
tools/deps.sh run
# Only what is started: tools/test.sh later builds the tests in the same tree,
# on the libraries built here.
echo "== Configuring and building build/: the window (vexo) and vexo-cli"
TARGETS=vexo-programs tools/build.sh
if [ -x build/app/vexo ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/app/vexo "$@"
fi
if [ -x build/app/vexo ]; then
  echo "No display found: starting vexo-cli instead of the window, which codes the same files." >&2
  echo "To see the window, log in with X forwarding (ssh -X) and run tools/run.sh again." >&2
else
  echo "The window was not built (Qt 6 Widgets was not found): starting vexo-cli." >&2
fi
exec build/cli/vexo-cli "${@:---help}"
