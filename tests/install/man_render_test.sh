#!/usr/bin/env bash
# The manual pages render without a single warning from groff's man macros.
# Usage: man_render_test.sh PAGE...
set -euo pipefail
status=0
for page in "$@"; do
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1) || status=1
  if [ -n "$warnings" ]; then
    echo "$page:" >&2
    echo "$warnings" >&2
    status=1
  fi
  # The name line is what man -k and whatis index.
  grep -qE '^\.SH NAME$' "$page" || { echo "$page has no NAME section" >&2; status=1; }
done
exit $status
