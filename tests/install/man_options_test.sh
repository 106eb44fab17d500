#!/usr/bin/env bash
# vexo-cli's manual page describes every command and option that its help
# pages print. The commands are the words after "vexo-cli" in the overview
# that have a help page of their own, so new commands and options are checked
# as soon as their help says so.
# Usage: man_options_test.sh VEXO_CLI MAN_PAGE
set -euo pipefail
cli=$1 man=$2

# The page as plain words: troff's escaped hyphens and font changes undone.
page=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\(em/--/g' "$man")
overview=$("$cli" --help)

missing=0
check() {  # check WORD WHERE: WORD stands alone somewhere in the page
  if ! grep -qE -- "(^|[^A-Za-z0-9-])$1([^A-Za-z0-9-]|\$)" <<<"$page"; then
    echo "$2 prints $1, which the manual page $man does not describe" >&2
    missing=1
  fi
}
options_of() {  # the options a help text names: -x and --long-name
  grep -oE -- '(^|[[:space:][,|("])--?[A-Za-z][A-Za-z0-9-]*' <<<"$1" | sed -E 's/^[^-]*//' | sort -u
}

commands=()
for word in $(grep -oE 'vexo-cli [a-z][a-z-]*' <<<"$overview" | cut -d' ' -f2 | sort -u); do
  text=$("$cli" "$word" --help 2>/dev/null) || continue
  [ "$text" != "$overview" ] || continue
  commands+=("$word")
  check "vexo-cli $word" "vexo-cli --help"
  for option in $(options_of "$text"); do check "$option" "vexo-cli $word --help"; done
done
for option in $(options_of "$overview"); do check "$option" "vexo-cli --help"; done

# The core commands at least must have been found, or the help's layout has
# changed under this test.
for needed in encrypt decrypt; do
  [[ " ${commands[*]} " == *" $needed "* ]] || { echo "no help page found for vexo-cli $needed" >&2; missing=1; }
done
echo "commands checked: ${commands[*]}"
exit $missing
