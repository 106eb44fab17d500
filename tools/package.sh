#!/usr/bin/env bash
# Builds the Debian packages vexo (the window), vexo-cli (the command line)
# and libvexo-dev (the framework) with CPack, from a Release build for the
# prefix /usr in BUILD_DIR (default: build-package; no tests, no benchmarks),
# then checks them: unpacked with dpkg -x into scratch roots, each holds
# exactly the files of a staged install of its component, each where it
# belongs; the programs and manual pages work from there, a program builds
# against the framework with only its include folder, and lintian, where it
# is installed, finds no error.
# Usage: tools/package.sh [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== Checking the Debian packages that building and checking the packages need"
tools/deps.sh package
build_dir=${BUILD_DIR:-build-package}
# Debian's hardening flags, without its debugging and optimisation flags (the
# Release build's own stand).
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1" | tr ' ' '\n' | grep -vxE -- '-g|-O[0-9s]?' | xargs; }
echo "== Configuring and building $build_dir/ for /usr: the programs and the framework"
BUILD_DIR=$build_dir tools/build.sh -DCMAKE_INSTALL_PREFIX=/usr -DVEXO_BUILD_APP=ON \
  -DVEXO_BUILD_TESTS=OFF -DVEXO_BUILD_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS=$(flags CPPFLAGS) $(flags CXXFLAGS)" "-DCMAKE_EXE_LINKER_FLAGS=$(flags LDFLAGS)" "$@"
if [ ! -x "$build_dir/app/vexo" ]; then
  echo "The window was not built (is Qt 6 installed?); the packages need both programs." >&2
  exit 1
fi
echo "== Packing and checking the packages in $build_dir/package/"
rm -rf "$build_dir/package"
cpack --config "$build_dir/CPackConfig.cmake" -B "$build_dir/package" >"$build_dir/cpack.log" 2>&1 || { cat "$build_dir/cpack.log" >&2; exit 1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failed=0
fail() { echo "package check: $*" >&2; failed=1; }
files() { (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort); }

# package:component pairs; each package holds what `cmake --install
# --component` installs, and the files a user looks for are there.
declare -A expected=(
  [vexo]="usr/bin/vexo usr/share/man/man1/vexo.1.gz usr/share/applications/vexo.desktop
          usr/share/icons/hicolor/scalable/apps/vexo.svg"
  [vexo-cli]="usr/bin/vexo-cli usr/share/man/man1/vexo-cli.1.gz"
  [libvexo-dev]="usr/include/vexo/cipher/cipher.h usr/include/vexo/protection/protection.h
                 usr/include/vexo/hash/hash.h usr/include/vexo/ciphers/twofish.h
                 usr/include/vexo/managers/cipher_manager.h
                 usr/lib/$multiarch/libvexo_protection.a usr/lib/$multiarch/libvexo_hash.a
                 usr/lib/$multiarch/libvexo_cipher.a usr/lib/$multiarch/libvexo_ciphers.a
                 usr/lib/$multiarch/libvexo_managers.a usr/lib/$multiarch/pkgconfig/vexo.pc
                 usr/lib/$multiarch/cmake/Vexo/VexoConfig.cmake
                 usr/lib/$multiarch/cmake/Vexo/VexoConfigVersion.cmake
                 usr/lib/$multiarch/cmake/Vexo/VexoTargets.cmake"
)
debs=()
for pair in vexo:window vexo-cli:cli libvexo-dev:development; do
  package=${pair%%:*} component=${pair#*:}
  deb=$build_dir/package/${package}_${version}_${arch}.deb
  [ -f "$deb" ] || { fail "cpack wrote no $deb: $(ls "$build_dir/package")"; continue; }
  debs+=("$deb")
  root=$scratch/root/$package staged=$scratch/staged/$package
  mkdir -p "$root"
  dpkg -x "$deb" "$root"
  DESTDIR=$staged cmake --install "$build_dir" --component "$component" >/dev/null
  diff <(files "$staged") <(files "$root") >"$scratch/diff" || fail "$package differs from its component $component: $(cat "$scratch/diff")"
  for f in ${expected[$package]} usr/share/doc/$package/copyright usr/share/doc/$package/changelog.gz; do
    [ -f "$root/$f" ] || fail "$package lacks $f"
  done
  [ "$(dpkg-deb -f "$deb" Package)" = "$package" ] || fail "$deb is not the package $package"
done
# Together the packages hold all that a plain install puts in place: no file
# is left out of every package. (Each package's copyright file and changelog
# come only with it.)
DESTDIR=$scratch/full cmake --install "$build_dir" >/dev/null
diff <(files "$scratch/full") <(for p in "$scratch"/staged/*; do files "$p"; done | grep -v '^usr/share/doc/' | sort) \
  >"$scratch/diff" || fail "the packages together differ from cmake --install: $(cat "$scratch/diff")"
[ $failed -eq 0 ] || exit 1
root=$scratch/root
[ -x "$root/vexo/usr/bin/vexo" ] && [ -x "$root/vexo-cli/usr/bin/vexo-cli" ] || fail "the programs are not executable"

# The window needs the Qt 6 runtime, its platform plugins and the SVG plugin;
# vexo-cli, for servers, needs no Qt at all, and carries the C++ runtime in
# itself (it starts faster so): the C library is all it loads.
depends_of() { dpkg-deb -f "$1" Depends | tr ',' '\n' | awk '{print $1}'; }
for p in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins libqt6svg6 libstdc++6; do
  depends_of "${debs[0]}" | grep -qxF "$p" || fail "vexo's Depends lacks $p: $(dpkg-deb -f "${debs[0]}" Depends)"
done
depends_of "${debs[1]}" | grep -qxF libc6 || fail "vexo-cli's Depends lacks libc6: $(dpkg-deb -f "${debs[1]}" Depends)"
! depends_of "${debs[1]}" | grep -qE '^lib(stdc\+\+|gcc-s)' ||
  fail "vexo-cli depends on the shared C++ runtime: $(dpkg-deb -f "${debs[1]}" Depends)"
! depends_of "${debs[1]}" | grep -qi qt || fail "vexo-cli depends on Qt: $(dpkg-deb -f "${debs[1]}" Depends)"

# The desktop entry starts the packaged program under the program's name,
# with the packaged icon.
entry=$root/vexo/usr/share/applications/vexo.desktop
grep -qx 'Name=Vexo' "$entry" || fail "desktop entry is not named Vexo"
grep -qx 'Exec=vexo' "$entry" || fail "desktop entry does not start vexo"
grep -qx 'Icon=vexo' "$entry" || fail "desktop entry does not name the icon vexo"
grep -qx 'Categories=Utility;Security;' "$entry" || fail "desktop entry has other categories"
desktop-file-validate "$entry" >"$scratch/validate" || fail "desktop entry is not valid: $(cat "$scratch/validate")"

# The packaged programs and manual pages work.
"$root/vexo-cli/usr/bin/vexo-cli" --version | grep -qx "vexo-cli $version" || fail "vexo-cli --version"
for page in vexo/vexo vexo-cli/vexo-cli; do
  MANWIDTH=80 man -l "$root/${page%%/*}/usr/share/man/man1/${page#*/}.1.gz" 2>&1 | grep -q "^NAME" ||
    fail "man ${page#*/} does not render"
done

# A program of someone else's builds against the packaged framework with the
# flags of its pkg-config file, which finds its folder from where it lies.
pc_flags=$(PKG_CONFIG_PATH=$root/libvexo-dev/usr/lib/$multiarch/pkgconfig pkg-config --cflags --libs vexo)
# shellcheck disable=SC2086  # the flags are words
c++ tests/install/consumer/main.cpp $pc_flags -o "$scratch/consumer" && "$scratch/consumer" >/dev/null ||
  fail "a program does not build or run against libvexo-dev with $pc_flags"

if command -v lintian >/dev/null; then
  echo "== lintian ${debs[*]}"
  lintian --fail-on error "${debs[@]}" || fail "lintian found errors"
fi

[ $failed -eq 0 ] || exit 1
echo "Built and checked:"
for deb in "${debs[@]}"; do
  echo "$deb"
  dpkg-deb -f "$deb" Package Version Architecture Depends Recommends | sed 's/^/  /'
done
