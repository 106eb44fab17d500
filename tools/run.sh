#!/usr/bin/env bash
# Installs what is missing, builds Vexo and starts it: the window where there is
# a display, otherwise the command-line companion with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/deps.sh
tools/build.sh >/dev/null
if [ -x build/app/vexo ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec build/app/vexo "$@"
fi
if [ -x build/cli/vexo-cli ]; then
  [ -x build/app/vexo ] && echo "No display found: starting vexo-cli instead of the window (try: xvfb-run tools/run.sh)." >&2
  exec build/cli/vexo-cli "${@:---help}"
fi
echo "Built into build/; no program to start yet." >&2
