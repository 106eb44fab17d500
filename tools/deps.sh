#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Vexo needs,
# when they are missing. Runs apt-get update once, only if something is missing.
# Usage: tools/deps.sh [run|package|test]
#   run      what building and starting the window and vexo-cli needs
#   package  that, and what tools/package.sh builds and checks the packages with
#   test     (the default) everything: the test suite with its peer libraries,
#            the benchmarks, the sanitizer and fuzzing runtimes, the tools of
#            the tests that drive the window on a virtual display
set -euo pipefail

programs=(
  build-essential cmake ninja-build
  qt6-base-dev libqt6svg6 fonts-dejavu-core
)
packaging=(dpkg-dev file groff-base man-db desktop-file-utils pkg-config lintian)
testing=(
  clang-14 libclang-rt-14-dev pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev libcrypto++-dev libbotan-2-dev libmhash-dev librhash-dev zlib1g-dev
  nettle-dev libgcrypt20-dev libtomcrypt-dev rhash bc
  xvfb xauth xdotool xclip openbox
  dpkg-dev file groff-base man-db desktop-file-utils sharutils
)

case "${1:-test}" in
  run) packages=("${programs[@]}") ;;
  package) packages=("${programs[@]}" "${packaging[@]}") ;;
  test) packages=("${programs[@]}" "${testing[@]}") ;;
  *) echo "usage: tools/deps.sh [run|package|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
# Another installation running at the same time holds the lock: wait for it.
lock=(-o DPkg::Lock::Timeout=600)
$sudo apt-get "${lock[@]}" update
DEBIAN_FRONTEND=noninteractive $sudo apt-get "${lock[@]}" install -y --no-install-recommends "${missing[@]}"
