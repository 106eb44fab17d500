#!/usr/bin/env bash
# A person's session with the window on a virtual X display: type the input
# name, the output name and a passphrase, type "Blowfish" into the algorithm
# box, press Proceed and read the "Warning" box; then decrypt the result the
# same way, compare it with the original, and leave with Exit.
# Usage: person_test.sh path/to/vexo
set -euo pipefail

vexo=$1
work=$(mktemp -d)
xvfb_pid=
vexo_pid=
cleanup() {
  [ -n "$vexo_pid" ] && kill "$vexo_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Polls Command until it succeeds, for up to Seconds.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# A display of our own; Xvfb picks a free number and reports it.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for 30 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

window_id() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
window_up() { [ -n "$(window_id "$1")" ]; }
window_gone() { ! window_up "$1"; }

# Moves the pointer to X, Y within window Id (without a window manager the
# client area is the window) and clicks there.
click() {
  local id=$1 x=$2 y=$3
  eval "$(xdotool getwindowgeometry --shell "$id")"
  xdotool mousemove --sync $((X + x)) $((Y + y)) click 1
  sleep 0.3
}

type_text() {
  xdotool type --delay 30 -- "$1"
  sleep 0.3
}

# Replaces the text of the edit at X, Y.
retype() {
  click "$main" "$1" "$2"
  xdotool key --clearmodifiers ctrl+a
  type_text "$3"
}

# Waits for the "Warning" box, copies its text the way a person can (a click
# into the text, Ctrl+A, Ctrl+C), checks that it says Expected and closes the
# box with Enter.
read_warning() {
  local expected=$1 box
  wait_for 120 window_up Warning || fail "no Warning box (expected \"$expected\")"
  box=$(window_id Warning)
  sleep 0.5
  copied() {
    # The text sits at the top right, beside the symbol.
    eval "$(xdotool getwindowgeometry --shell "$box")"
    xdotool mousemove --sync $((X + WIDTH - 30)) $((Y + 18)) click 1
    sleep 0.2
    xdotool key --clearmodifiers ctrl+a ctrl+c
    sleep 0.3
    [ "$(xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null)" = "$expected" ]
  }
  wait_for 20 copied ||
    fail "the Warning box does not say \"$expected\" ($(xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null || true))"
  xdotool key --clearmodifiers Return
  wait_for 20 window_gone Warning || fail "the Warning box did not close"
}

head -c 300000 /dev/urandom >"$work/plain.bin"

"$vexo" >"$work/vexo.log" 2>&1 &
vexo_pid=$!
wait_for 60 window_up "Vexo v1.1" || fail "the window did not appear: $(cat "$work/vexo.log")"
main=$(window_id "Vexo v1.1")
sleep 1

# Positions inside the window's client area, from its layout.
click "$main" 200 14 && type_text "$work/plain.bin"
click "$main" 200 38 && type_text "$work/coded.bin"
click "$main" 200 62 && type_text "open sesame"
click "$main" 120 85 && type_text "Blowfish"
click "$main" 40 148
read_warning "Encryption done."

[ -f "$work/coded.bin" ] || fail "no output file"
[ "$(stat -c %s "$work/coded.bin")" = "$(stat -c %s "$work/plain.bin")" ] || fail "the output differs in length"
! cmp -s "$work/plain.bin" "$work/coded.bin" || fail "the output is the input"

retype 200 14 "$work/coded.bin"
retype 200 38 "$work/decoded.bin"
click "$main" 400 118
click "$main" 40 148
read_warning "Decryption done."
cmp -s "$work/plain.bin" "$work/decoded.bin" || fail "decrypting did not restore the file"

# Ended, whether or not it is reaped yet.
vexo_ended() {
  local state
  state=$(ps -o stat= -p "$vexo_pid" 2>/dev/null) || return 0
  [[ $state == Z* ]]
}
click "$main" 437 148
wait_for 30 vexo_ended || fail "Exit did not end the program"
wait "$vexo_pid" || fail "the program ended with status $?: $(cat "$work/vexo.log")"
vexo_pid=
echo "PASS: encrypted, decrypted and left through the window"
