# The Debian package "vexo" through CPack: everything `cmake --install` puts
# in place, under /usr. tools/package.sh builds and checks it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vexo developers")
set(CPACK_PACKAGE_CONTACT "The Vexo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "encrypt and decrypt files with a passphrase")
set(CPACK_PACKAGE_DESCRIPTION
    "Vexo encrypts or decrypts one file into another with a passphrase and an
algorithm name, in a small desktop window (vexo) or on the command line
(vexo-cli). The output has exactly the length of the input and carries no
header, salt or integrity check: decrypting needs the same algorithm name and
passphrase, and a wrong one yields noise without an error.

The package also holds the framework beneath the tool (block ciphers, hashes,
text formats and class registries) as static libraries with their headers,
a CMake package (find_package(Vexo)) and a pkg-config file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The shared libraries the programs link (libc, libstdc++, the Qt 6 runtime)
# come from dpkg-shlibdeps. Qt loads its platform and SVG plugins at run time,
# so no linker sees them: without qt6-qpa-plugins the window cannot open, and
# without libqt6svg6 it has no icon.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET vexo)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
endif()
include(CPack)
