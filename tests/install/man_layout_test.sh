#!/usr/bin/env bash
# vexo-cli's manual page is real roff: its paragraphs fill to the reader's
# width (only the synopses and examples keep their lines), its options are
# .TP lists, it ends with SEE ALSO, and it warns, in the decrypt command's
# part, that a wrong passphrase decrypts to noise without an error.
# Usage: man_layout_test.sh MAN_PAGE
set -euo pipefail
man=$1
status=0
fail() { echo "$man: $1" >&2; status=1; }

render() { groff -man -Tutf8 -rLL="$1" "$man" 2>/dev/null | sed -e 's/\x1b\[[0-9;]*m//g' -e 's/.\x08//g'; }

grep -q '^\.TP$' "$man" || fail "has no .TP list"
grep -q '^\.SH "SEE ALSO"$' "$man" || fail "has no SEE ALSO section"
grep -q '^\.BR vexo (1)' "$man" || fail "SEE ALSO does not name vexo(1)"
# Unfilled text only right under the headings of synopses and examples.
awk '/^\.nf$/ && prev !~ /^\.S[HS] (SYNOPSIS|EXAMPLES?)$/ { print "line " NR ": .nf after " prev; bad = 1 }
     { prev = $0 } END { exit bad }' "$man" || fail "keeps lines outside the synopses and examples"

if command -v groff >/dev/null; then
  narrow=$(render 50n | wc -l)
  wide=$(render 120n | wc -l)
  [ "$narrow" -gt $((wide + wide / 4)) ] || fail "does not fill: $narrow lines at 50 columns, $wide at 120"
  decrypt=$(render 200n | sed -n '/^decrypt COMMAND/,/^hash COMMAND/p' | tr -s ' \n' ' ')
  grep -q "A wrong passphrase, algorithm or mode decrypts to noise without an error" <<<"$decrypt" ||
    fail "does not say in the decrypt command that a wrong passphrase decrypts to noise"
fi
exit $status
