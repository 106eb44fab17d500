#!/usr/bin/env bash
# Renders the window's states to PNG files on a virtual X display of its own:
# start, filled, the algorithm list, progress, done, cancelled, an error with
# its details, the about box and both file dialogs, then the same in a dark
# palette; window.png is the main window alone, as the README shows it.
# Usage: tools/screenshots.sh [--scale N] [--readme] [--driver PROGRAM] [FOLDER]
#   FOLDER     where the pictures go (default: BUILD_DIR/screenshots, BUILD_DIR
#              being build unless set)
#   --scale N  renders at N times the size, as on a high-resolution screen
#   --readme   copies window.png to docs/window.png, the README's picture
#   --driver   the vexo_screenshots program to use (default: built in BUILD_DIR)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build}
scale=1
readme=false
driver=
folder=
while [ $# -gt 0 ]; do
  case $1 in
    --scale) scale=$2; shift 2 ;;
    --readme) readme=true; shift ;;
    --driver) driver=$2; shift 2 ;;
    -*) echo "tools/screenshots.sh: unknown option $1" >&2; exit 2 ;;
    *) folder=$1; shift ;;
  esac
done
folder=${folder:-$build_dir/screenshots}
if [ -z "$driver" ]; then
  cmake --build "$build_dir" -j8 --target vexo_screenshots >/dev/null
  driver=$build_dir/tests/vexo_screenshots
fi

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own, large enough for the windows at the scale; Xvfb picks
# a free number and reports it.
Xvfb -displayfd 3 -screen 0 "$((1024 * scale))x$((768 * scale))x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 300); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }

mkdir -p "$folder"
DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale XDG_RUNTIME_DIR=$work \
  HOME=$work "$driver" "$folder"
if $readme; then
  cp "$folder/window.png" docs/window.png
  echo "docs/window.png"
fi
