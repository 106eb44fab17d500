#!/usr/bin/env bash
# Builds the Debian package vexo with CPack from the Release build in
# BUILD_DIR (default: build), then checks it: unpacked with dpkg -x into a
# scratch root it holds exactly the files of a staged install under /usr, each
# where it belongs, and its programs and manual pages work from there.
# Usage: tools/package.sh [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

tools/deps.sh
build_dir=${BUILD_DIR:-build}
BUILD_DIR=$build_dir tools/build.sh -DVEXO_BUILD_APP=ON "$@" >/dev/null
if [ ! -x "$build_dir/app/vexo" ]; then
  echo "The window was not built (is Qt 6 installed?); the package needs both programs." >&2
  exit 1
fi
rm -rf "$build_dir/package"
cpack --config "$build_dir/CPackConfig.cmake" -B "$build_dir/package" >"$build_dir/cpack.log" 2>&1 || { cat "$build_dir/cpack.log" >&2; exit 1; }
deb=$(echo "$build_dir"/package/vexo_*.deb)
[ -f "$deb" ] || { echo "cpack wrote no vexo_*.deb" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg -x "$deb" "$scratch/root"
DESTDIR="$scratch/staged" cmake --install "$build_dir" --prefix /usr >/dev/null

failed=0
fail() { echo "package check: $*" >&2; failed=1; }
files() { (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort); }

# The same files as the install, and the ones a user looks for in their places.
diff <(files "$scratch/staged") <(files "$scratch/root") >"$scratch/diff" || fail "differs from cmake --install: $(cat "$scratch/diff")"
libdir=$(cd "$scratch/root" && dirname "$(find usr -name libvexo_protection.a)")
for f in usr/bin/vexo usr/bin/vexo-cli \
         usr/share/man/man1/vexo.1 usr/share/man/man1/vexo-cli.1 \
         usr/share/applications/vexo.desktop usr/share/icons/hicolor/scalable/apps/vexo.svg \
         usr/include/vexo/cipher/cipher.h usr/include/vexo/protection/protection.h \
         usr/include/vexo/hash/hash.h usr/include/vexo/ciphers/twofish.h usr/include/vexo/managers/cipher_manager.h \
         "$libdir"/libvexo_managers.a "$libdir"/pkgconfig/vexo.pc \
         "$libdir"/cmake/Vexo/VexoConfig.cmake "$libdir"/cmake/Vexo/VexoConfigVersion.cmake \
         "$libdir"/cmake/Vexo/VexoTargets.cmake; do
  [ -f "$scratch/root/$f" ] || fail "missing $f"
done
[ -x "$scratch/root/usr/bin/vexo" ] && [ -x "$scratch/root/usr/bin/vexo-cli" ] || fail "the programs are not executable"

# The window needs the Qt 6 runtime, its platform plugins and the SVG plugin.
depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins libqt6svg6 libstdc++6; do
  tr ',' '\n' <<<"$depends" | awk '{print $1}' | grep -qxF "$p" || fail "Depends lacks $p: $depends"
done

# The desktop entry starts the packaged program under the window's caption,
# with the packaged icon.
entry=$scratch/root/usr/share/applications/vexo.desktop
grep -qx 'Name=Vexo v1.1' "$entry" || fail "desktop entry is not named after the window's caption"
grep -qx 'Exec=vexo' "$entry" || fail "desktop entry does not start vexo"
grep -qx 'Icon=vexo' "$entry" || fail "desktop entry does not name the icon vexo"
grep -qx 'Categories=Utility;Security;' "$entry" || fail "desktop entry has other categories"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" >"$scratch/validate" || fail "desktop entry is not valid: $(cat "$scratch/validate")"
fi

# The packaged programs and manual pages work.
"$scratch/root/usr/bin/vexo-cli" --version | grep -qx 'vexo-cli 1.1' || fail "vexo-cli --version"
for page in vexo vexo-cli; do
  MANWIDTH=80 man -l "$scratch/root/usr/share/man/man1/$page.1" 2>&1 | grep -q "^NAME" || fail "man $page.1 does not render"
done

[ $failed -eq 0 ] || exit 1
echo "Built and checked $deb:"
dpkg-deb -f "$deb" Package Version Architecture Depends
