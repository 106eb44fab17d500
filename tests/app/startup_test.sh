#!/usr/bin/env bash
# The window program without a display, as over a plain SSH session: --help
# and --version answer and exit 0; the program itself says in one line that
# there is no display and points at vexo-cli, exit 1, never the toolkit's
# abort; a display that cannot be reached is reported the same way.
# Usage: startup_test.sh path/to/vexo
set -euo pipefail
vexo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)

# Runs the program with Args (after env settings), keeping status, output and errors.
run() {
  status=0
  "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
}

run "${no_display[@]}" "$vexo" --help
[ "$status" = 0 ] || fail "--help exits $status: $(cat "$work/err")"
grep -q '^Usage: vexo' "$work/out" || fail "--help prints no usage: $(cat "$work/out")"
grep -q 'vexo-cli' "$work/out" || fail "--help does not name vexo-cli"
[ ! -s "$work/err" ] || fail "--help writes errors: $(cat "$work/err")"

run "${no_display[@]}" "$vexo" --version
[ "$status" = 0 ] || fail "--version exits $status"
grep -qx 'vexo [0-9][0-9.]*' "$work/out" || fail "--version prints \"$(cat "$work/out")\""

run "${no_display[@]}" "$vexo"
[ "$status" = 1 ] || fail "without a display the program exits $status"
[ "$(wc -l <"$work/err")" = 1 ] || fail "without a display: not one line: $(cat "$work/err")"
grep -q 'no display' "$work/err" && grep -q 'vexo-cli' "$work/err" || fail "the line says: $(cat "$work/err")"
[ ! -s "$work/out" ] || fail "output without a display: $(cat "$work/out")"

# A display named but not there: a socket path that does not exist.
run env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$(( (RANDOM % 1000) + 64000 ))" "$vexo"
[ "$status" = 1 ] || fail "with an unreachable display the program exits $status: $(cat "$work/err")"
[ "$(wc -l <"$work/err")" = 1 ] || fail "with an unreachable display: not one line: $(cat "$work/err")"
grep -q 'cannot open the window' "$work/err" && grep -q 'vexo-cli' "$work/err" || fail "the line says: $(cat "$work/err")"
echo "PASS: help, version and the missing display without the toolkit's abort"
