#!/usr/bin/env bash
# Start-up time of vexo-cli beside md5sum: "--version", and the digest of an
# empty file. Each round runs every command RUNS times with hyperfine (no
# shell between), the commands one after the other, so that the rounds
# interleave them; prints the median of the rounds' medians with their
# range, and md5sum's time over ours (1.0 or more: no slower).
# Not a test: CI does not run it.
#
# Usage: tools/bench-startup.sh [BUILD_DIR] [ROUNDS] [RUNS]
#   (defaults: build, 15, 40). OTHER=/path/to/vexo-cli adds another build.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
rounds=${2:-15}
runs=${3:-40}
cli=$(realpath "$build_dir/cli/vexo-cli")
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 1; }
command -v hyperfine > /dev/null || { echo "hyperfine is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: > "$work/empty"
commands=("md5sum --version" "$cli --version" "md5sum $work/empty" "$cli hash -a md5 $work/empty")
if [ -n "${OTHER:-}" ]; then
  other=$(realpath "$OTHER")
  commands+=("$other --version" "$other hash -a md5 $work/empty")
fi

for round in $(seq "$rounds"); do
  hyperfine -N -w 5 -r "$runs" --style none --export-json "$work/round$round.json" "${commands[@]}" > /dev/null
done

python3 - "$work" "$rounds" << 'EOF'
import json, statistics, sys
work, rounds = sys.argv[1], int(sys.argv[2])
medians = {}
for r in range(1, rounds + 1):
    for result in json.load(open(f"{work}/round{r}.json"))["results"]:
        medians.setdefault(result["command"], []).append(result["median"] * 1000)
def show(command):
    v = medians[command]
    return statistics.median(v), f"{statistics.median(v):6.3f} ms  ({min(v):.3f}-{max(v):.3f})"
peer = {}
for command in medians:
    kind = "version" if command.endswith("--version") else "empty"
    m, text = show(command)
    if command.startswith("md5sum"):
        peer[kind] = m
    ratio = f"  md5sum/this {peer[kind] / m:.2f}" if not command.startswith("md5sum") else ""
    print(f"{command:<60} {text}{ratio}")
EOF
