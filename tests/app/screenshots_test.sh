#!/usr/bin/env bash
# Renders the window's states with tools/screenshots.sh and checks that every
# picture was written, and that the README's picture of the window
# (docs/window.png) is the one the script renders now.
# Usage: screenshots_test.sh path/to/vexo_screenshots FOLDER [SCALE]
set -euo pipefail
cd "$(dirname "$0")/../.."

driver=$1
folder=$2
scale=${3:-1}
rm -rf "$folder"
bash tools/screenshots.sh --scale "$scale" --driver "$driver" "$folder" >/dev/null

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
states=(01-start 02-filled 03-list 04-progress 05-done 06-cancelled 07-error 08-about 09-open-dialog 10-save-dialog)
for state in "${states[@]}" "${states[@]/#/dark-}" window; do
  file=$folder/$state.png
  [ -s "$file" ] || fail "no picture $file"
  [ "$(head -c 8 "$file" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$file is not a PNG"
done
if [ "$scale" = 1 ]; then
  cmp -s "$folder/window.png" docs/window.png ||
    fail "docs/window.png is not the window as it looks now ($folder/window.png); run: bash tools/screenshots.sh --readme"
fi
echo "PASS: ${#states[@]} states twice and the window, at scale $scale"
