# The Debian packages through CPack, one for each install component, under
# /usr: vexo (the window), vexo-cli (the command line, without Qt, for
# servers) and libvexo-dev (the framework's static libraries, headers, CMake
# package and pkg-config file). tools/package.sh configures a build for the
# prefix /usr, so that GNUInstallDirs puts the libraries in the multiarch
# folder, and builds and checks the packages.
#
# The packaging lives in the project's own tree, so the packages are native:
# the version has no Debian revision and the changelog is
# /usr/share/doc/<package>/changelog.gz, beside the copyright file.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli development)
if(TARGET vexo)
  list(APPEND CPACK_COMPONENTS_ALL window)
endif()
set(CPACK_PACKAGE_NAME vexo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vexo developers")
set(CPACK_PACKAGE_CONTACT "Vexo developers <vexo@vexo.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE vexo)
set(CPACK_STRIP_FILES ON)

set(vexo_coded_file_note
    "The output has exactly the length of the input and carries no header, salt
or integrity check: decrypting needs the same algorithm name and passphrase,
and a wrong one yields noise without an error.")

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME vexo)
set(CPACK_DEBIAN_WINDOW_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_WINDOW_DESCRIPTION
    "encrypt and decrypt files with a passphrase, in a window
Vexo encrypts or decrypts one file into another with a passphrase and one of
21 algorithm names, in a small desktop window.

${vexo_coded_file_note}

The command line does the same with vexo-cli, in the package of that name.")
# The window does not run vexo-cli; the two come together in most desktop
# installations, but the window needs nothing of it.
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS vexo-cli)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME vexo-cli)
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_CLI_DESCRIPTION
    "encrypt and decrypt files with a passphrase, on the command line
vexo-cli codes files through the same framework as the Vexo window: a file it
encrypts is byte for byte the file the window writes for the same algorithm
name and passphrase. It also hashes files, checks digest lists and turns
binary data into text (hexadecimal, base 64, UU, XX) and back. It needs no
graphical toolkit.

${vexo_coded_file_note}")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libvexo-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "cipher, hash and coding framework of the Vexo file encryption tool
The framework beneath Vexo as static C++20 libraries with their headers:
chainable coding objects for buffers, streams and files with progress
reports, block ciphers under one cipher object with eight modes of operation,
hash and checksum classes, registries that find a class by name, and text
formats. A CMake package (find_package(Vexo)) and a pkg-config file (vexo)
give the include path and the libraries.")

# The shared libraries the programs link (libc, libstdc++, the Qt 6 runtime)
# come from dpkg-shlibdeps. Qt loads its platform and SVG plugins at run time,
# so no linker sees them: without qt6-qpa-plugins the window cannot open, and
# without libqt6svg6 it has no icon.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")

# Each package's copyright file and changelog, only in the packages (not in a
# plain `cmake --install`, which installs no component on its own).
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog vexo_changelog_head LIMIT_COUNT 1)
if(NOT vexo_changelog_head MATCHES "^vexo \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog begins with \"${vexo_changelog_head}\": "
                      "its first entry must be for version ${PROJECT_VERSION}")
endif()
set(vexo_changelog ${PROJECT_BINARY_DIR}/debian/changelog.gz)
add_custom_command(OUTPUT ${vexo_changelog}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/debian
                   COMMAND ${VEXO_GZIP} -9nc ${CMAKE_CURRENT_LIST_DIR}/debian/changelog > ${vexo_changelog}
                   DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog
                   COMMENT "Compressing the Debian changelog")
add_custom_target(vexo-debian-changelog ALL DEPENDS ${vexo_changelog})
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} upper)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${vexo_changelog}
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

include(CPack)
