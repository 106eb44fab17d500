#!/usr/bin/env bash
# A person's session with the window on a virtual X display: type the input
# name, the output name and a passphrase, type "Blowfish" into the algorithm
# box, press Proceed and read the "Warning" box; then decrypt the result the
# same way and compare it with the original. Then without the mouse: every
# field filled through its mnemonic, both files chosen in their dialogs,
# Enter to proceed, and the result compared with vexo-cli's. Then a 1 GiB run
# stopped with Esc (the output as it was, nothing left beside it, the window
# usable again) and leaving with Exit. Last, under a window manager, a 1 GiB
# run stopped by the close button of the window's frame, which closes it.
# On the way, a wrong passphrase for a file with a check record is refused.
# Usage: person_test.sh path/to/vexo path/to/vexo-cli
set -euo pipefail

vexo=$1
cli=$2
work=$(mktemp -d)
xvfb_pid=
vexo_pid=
wm_pid=
cleanup() {
  [ -n "$vexo_pid" ] && kill "$vexo_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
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

# A display of our own; Xvfb picks a free number and reports it. No reset
# when the last client leaves: the session starts the program again, and a
# connection made while the server resets is refused.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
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

# A window manager hands the focus back to the window when a box or a dialog
# closes; without one, the focus goes there as it would. The toolkit takes a
# moment to make the window active: keys sent meanwhile are lost, so the
# steps after this read their result back and send their keys again.
focus_back() { [ -n "$wm_pid" ] || xdotool windowfocus --sync "$main"; }

# Waits for the box Title ("Warning" or "Error"), checks that its text
# (copied after a click into it) says Expected and closes the box with Enter.
read_box() {
  local title=$1 expected=$2 box
  wait_for 120 window_up "$title" || fail "no $title box (expected \"$expected\")"
  box=$(window_id "$title")
  copied() {
    # The text sits at the top right, beside the symbol.
    eval "$(xdotool getwindowgeometry --shell "$box")"
    xdotool mousemove --sync $((X + WIDTH - 30)) $((Y + 18)) click 1
    copies "$expected"
  }
  retry 10 copied || fail "the $title box does not say \"$expected\" ($(clipboard))"
  xdotool key --clearmodifiers Return
  wait_for 20 window_gone "$title" || fail "the $title box did not close"
  focus_back
}
read_warning() { read_box Warning "$1"; }

# Presses Keys in the focused window.
keys() { xdotool key --clearmodifiers "$@"; }

# Replaces the text of the focused field by Text and waits until it holds it;
# Focus (keys) brings the focus there first, and again for a retry.
type_into() {
  local focus=$1 text=$2
  typed() {
    keys $focus
    keys ctrl+a BackSpace
    xdotool type --delay 30 -- "$text"
    copies "$text"
  }
  retry 10 typed || fail "keys $focus: the field does not hold \"$text\" (it holds \"$(clipboard)\")"
}

# The passphrase by keyboard: typed, then shown with the eye (Tab, Space) for
# the check and hidden again.
type_passphrase() {
  local text=$1
  typed() {
    keys alt+k ctrl+a BackSpace
    xdotool type --delay 30 -- "$text"
    keys Tab space shift+Tab
    copies "$text" || { keys Tab space; return 1; }
    keys Tab space
  }
  retry 10 typed || fail "the passphrase field does not hold the passphrase"
}

# Opens the dialog Title (a pattern) from the browse button after the field
# that Focus reaches (Tab, Space), types Name into its file name field and
# accepts it with Enter; the window's field then holds the name.
choose_in_dialog() {
  local focus=$1 title=$2 name=$3
  keys $focus Tab space
  wait_for 20 window_up "$title" || fail "Space on the browse button after $focus opens no \"$title\""
  typed() {
    keys ctrl+a BackSpace
    xdotool type --delay 30 -- "$name"
    copies "$name"
  }
  retry 10 typed || fail "the file name field of \"$title\" does not hold \"$name\""
  keys Return
  wait_for 20 window_gone "$title" || fail "Enter did not accept \"$title\""
  focus_back
  filled() {
    keys $focus
    copies "$name"
  }
  retry 10 filled || fail "choosing in \"$title\" did not fill the field ($(clipboard))"
}

# Fills the window from the keyboard alone.
fill_by_keyboard() {
  local input=$1 output=$2 passphrase=$3 algorithm=$4
  type_into alt+i "$input"
  type_into alt+o "$output"
  type_passphrase "$passphrase"
  type_into alt+g "$algorithm"
}

# The run is under way once the program holds the input open.
coding() { ls -l "/proc/$vexo_pid/fd" 2>/dev/null | grep -q -- "$1"; }

# Ended, whether or not it is reaped yet.
vexo_ended() {
  local state
  state=$(ps -o stat= -p "$vexo_pid" 2>/dev/null) || return 0
  [[ $state == Z* ]]
}

start_vexo() {
  "$vexo" >"$work/vexo.log" 2>&1 &
  vexo_pid=$!
  wait_for 60 window_up "Vexo v1.1" || fail "the window did not appear: $(cat "$work/vexo.log")"
  main=$(window_id "Vexo v1.1")
}

# The files of the session live in a folder of their own, so that anything
# a run leaves beside its output shows.
mkdir "$work/files"
files=$work/files
head -c 300000 /dev/urandom >"$files/plain.bin"
# A large input that reads fast: its coding takes seconds.
truncate -s 1G "$files/large.bin"

start_vexo

# Positions inside the window's client area, from its layout. The first
# field waits until the window takes the keys.
enter 200 14 "$files/plain.bin"
enter 200 38 "$files/coded.bin"
enter_passphrase "open sesame"
enter 120 85 "Blowfish"
click "$main" 40 148
read_warning "Encryption done."

[ -f "$files/coded.bin" ] || fail "no output file"
[ "$(stat -c %s "$files/coded.bin")" = "$(stat -c %s "$files/plain.bin")" ] || fail "the output differs in length"
! cmp -s "$files/plain.bin" "$files/coded.bin" || fail "the output is the input"

enter 200 14 "$files/coded.bin"
enter 200 38 "$files/decoded.bin"
click "$main" 400 118
click "$main" 40 148
read_warning "Decryption done."
cmp -s "$files/plain.bin" "$files/decoded.bin" || fail "decrypting did not restore the file"

# Without the mouse from here on: Encrypt again (Alt+N), both names from the
# dialogs, Enter in the algorithm field.
fill_by_keyboard "$files/coded.bin" "$files/decoded.bin" "a second secret" "Twofish"
keys alt+n
choose_in_dialog alt+i 'Open source \(input\) file' "$files/plain.bin"
choose_in_dialog alt+o "Create output file" "$files/twofish.bin"
keys alt+g Return
read_warning "Encryption done."
VEXO_KEY="a second secret" "$cli" encrypt -a Twofish --passphrase-env VEXO_KEY "$files/plain.bin" "$files/cli.bin"
cmp -s "$files/twofish.bin" "$files/cli.bin" || fail "the window's Twofish output differs from vexo-cli's"
rm "$files/cli.bin"

# A 1 GiB run into an existing output, stopped with Esc.
printf 'the old output\n' >"$files/old.bin"
listing=$(ls -A "$files")
fill_by_keyboard "$files/large.bin" "$files/old.bin" "open sesame" "Blowfish"
keys Return
wait_for 60 coding large.bin || fail "the 1 GiB run did not start"
keys Escape
read_warning "Cancelled. The output file was left unchanged."
[ "$(cat "$files/old.bin")" = "the old output" ] || fail "Esc: the output changed"
[ "$(ls -A "$files")" = "$listing" ] || fail "Esc: the folder holds $(ls -A "$files" | tr '\n' ' ')"
wait_for 20 eval '! coding large.bin' || fail "Esc: the input is still open"

# The window is as usable as before: the same fields, another run.
type_into alt+i "$files/plain.bin"
type_into alt+o "$files/again.bin"
keys Return
read_warning "Encryption done."
[ "$(stat -c %s "$files/again.bin")" = 300000 ] || fail "the run after Esc wrote no full output"
listing=$(ls -A "$files")

# A check record beside the input, written by vexo-cli: the window refuses
# a wrong passphrase in its error box (the reason under "Show Details...",
# which the form test reads) and writes nothing; without the record the
# same passphrase would decrypt to noise. The right one decrypts.
VEXO_KEY="open sesame" "$cli" encrypt --check-record -a Blowfish --passphrase-env VEXO_KEY "$files/plain.bin" \
  "$files/recorded.bin"
listing=$(ls -A "$files")
fill_by_keyboard "$files/recorded.bin" "$files/from-record.bin" "not the passphrase" "Blowfish"
keys alt+d alt+p
read_box Error "Unexpected error!"
[ "$(ls -A "$files")" = "$listing" ] || fail "a refused passphrase: the folder holds $(ls -A "$files" | tr '\n' ' ')"
type_passphrase "open sesame"
keys alt+p
read_warning "Decryption done."
cmp -s "$files/plain.bin" "$files/from-record.bin" || fail "decrypting with the record did not restore the file"
keys alt+n
listing=$(ls -A "$files")

click "$main" 437 148
wait_for 30 vexo_ended || fail "Exit did not end the program"
wait "$vexo_pid" || fail "the program ended with status $?: $(cat "$work/vexo.log")"
vexo_pid=

# Under a window manager: its frame's close button during a 1 GiB run.
command -v openbox >/dev/null || fail "openbox is missing (bash tools/deps.sh installs it)"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 30 wm_up || fail "openbox did not start: $(cat "$work/openbox.log")"
start_vexo
framed() { xprop -id "$main" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='; }
wait_for 30 framed || fail "openbox does not frame the window"
xdotool windowactivate --sync "$main"
fill_by_keyboard "$files/large.bin" "$files/old.bin" "open sesame" "Blowfish"

# The close button: the rightmost square window of the frame above the
# client area.
close_button() {
  local frame top line best_x=-1 best_y=0 size=0
  frame=$(xwininfo -tree -id "$main" | awk '/Parent window id/ {print $4}')
  top=$(xwininfo -id "$main" | awk '/Absolute upper-left Y/ {print $4}')
  while read -r line; do
    [[ $line =~ ([0-9]+)x([0-9]+)[+-][0-9]+[+-][0-9]+\ +\+(-?[0-9]+)\+(-?[0-9]+)$ ]] || continue
    local w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
    if [ "$w" = "$h" ] && [ "$w" -ge 8 ] && [ $((y + h)) -le "$top" ] && [ "$x" -gt "$best_x" ]; then
      best_x=$x best_y=$y size=$w
    fi
  done < <(xwininfo -tree -id "$frame")
  [ "$best_x" -ge 0 ] && echo "$((best_x + size / 2)) $((best_y + size / 2))"
}
read -r close_x close_y < <(close_button) || fail "no close button on the frame"
keys Return
wait_for 60 coding large.bin || fail "the 1 GiB run did not start under the window manager"
xdotool mousemove --sync "$close_x" "$close_y" click 1
wait_for 60 vexo_ended || fail "the close button did not end the program during the run"
wait "$vexo_pid" || fail "the program ended with status $? after the close button: $(cat "$work/vexo.log")"
vexo_pid=
[ "$(cat "$files/old.bin")" = "the old output" ] || fail "close button: the output changed"
[ "$(ls -A "$files")" = "$listing" ] || fail "close button: the folder holds $(ls -A "$files" | tr '\n' ' ')"
echo "PASS: encrypted, decrypted, kept to the keyboard, refused a wrong passphrase by its check record, and stopped 1 GiB runs with Esc and the close button"
