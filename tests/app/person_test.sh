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
# client area is the window) and clicks there. X delivers the click and the
# keys typed after it to the program in this order, so nothing waits here.
click() {
  local id=$1 x=$2 y=$3
  eval "$(xdotool getwindowgeometry --shell "$id")"
  xdotool mousemove --sync $((X + x)) $((Y + y)) click 1
}

clipboard() { xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null; }
clipboard_is() { [ "$(clipboard)" = "$1" ]; }

# Copies the text of the focused field or box the way a person can (Ctrl+A,
# Ctrl+C) and waits until the clipboard holds Expected. The clipboard is
# emptied first, so an earlier copy never passes for this one.
copies() {
  local expected=$1
  printf '' | xclip -selection clipboard
  xdotool key --clearmodifiers ctrl+a ctrl+c
  wait_for 5 clipboard_is "$expected"
}

# Replaces the text of the field at X, Y by Text and waits until the field
# holds it; a machine too busy to take the keys in time gets them again.
enter() {
  local x=$1 y=$2 text=$3
  entered() {
    click "$main" "$x" "$y"
    xdotool key --clearmodifiers ctrl+a BackSpace
    xdotool type --delay 30 -- "$text"
    copies "$text"
  }
  retry 10 entered || fail "the field at $x,$y does not hold \"$text\" (it holds \"$(clipboard)\")"
}

# Runs Command up to Times times until it succeeds.
retry() {
  local times=$1
  shift
  for _ in $(seq "$times"); do
    "$@" && return 0
  done
  return 1
}

# The passphrase field is masked and cannot be copied: its eye shows the
# text for the check and hides it again.
enter_passphrase() {
  local text=$1
  entered() {
    click "$main" 200 62
    xdotool key --clearmodifiers ctrl+a BackSpace
    xdotool type --delay 30 -- "$text"
    click "$main" 439 62
    copies "$text" || { click "$main" 439 62; return 1; }
    click "$main" 439 62
  }
  retry 10 entered || fail "the passphrase field does not hold the passphrase"
}

# Waits for the "Warning" box, checks that its text (copied after a click
# into it) says Expected and closes the box with Enter.
read_warning() {
  local expected=$1 box
  wait_for 120 window_up Warning || fail "no Warning box (expected \"$expected\")"
  box=$(window_id Warning)
  copied() {
    # The text sits at the top right, beside the symbol.
    eval "$(xdotool getwindowgeometry --shell "$box")"
    xdotool mousemove --sync $((X + WIDTH - 30)) $((Y + 18)) click 1
    copies "$expected"
  }
  retry 10 copied || fail "the Warning box does not say \"$expected\" ($(clipboard))"
  xdotool key --clearmodifiers Return
  wait_for 20 window_gone Warning || fail "the Warning box did not close"
}

head -c 300000 /dev/urandom >"$work/plain.bin"

"$vexo" >"$work/vexo.log" 2>&1 &
vexo_pid=$!
wait_for 60 window_up "Vexo v1.1" || fail "the window did not appear: $(cat "$work/vexo.log")"
main=$(window_id "Vexo v1.1")

# Positions inside the window's client area, from its layout. The first
# field waits until the window takes the keys.
enter 200 14 "$work/plain.bin"
enter 200 38 "$work/coded.bin"
enter_passphrase "open sesame"
enter 120 85 "Blowfish"
click "$main" 40 148
read_warning "Encryption done."

[ -f "$work/coded.bin" ] || fail "no output file"
[ "$(stat -c %s "$work/coded.bin")" = "$(stat -c %s "$work/plain.bin")" ] || fail "the output differs in length"
! cmp -s "$work/plain.bin" "$work/coded.bin" || fail "the output is the input"

enter 200 14 "$work/coded.bin"
enter 200 38 "$work/decoded.bin"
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
