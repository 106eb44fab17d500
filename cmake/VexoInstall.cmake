# What `cmake --install` puts in place, in three components: the framework
# (development) as a CMake package (Vexo::protection ... Vexo::managers, and
# Vexo::vexo for all of them) and a pkg-config file, with its headers under
# include/vexo; vexo-cli (cli) and the window (window), each with its manual
# page, the window with its desktop entry and icon.
include(CMakePackageConfigHelpers)

set(vexo_framework_parts protection hash cipher ciphers managers)

# Vexo::vexo pulls in the whole framework.
add_library(vexo_framework INTERFACE)
target_link_libraries(vexo_framework INTERFACE vexo_managers)
set_target_properties(vexo_framework PROPERTIES EXPORT_NAME vexo)
add_library(Vexo::vexo ALIAS vexo_framework)

set(vexo_framework_targets vexo_framework)
foreach(part IN LISTS vexo_framework_parts)
  set_target_properties(vexo_${part} PROPERTIES EXPORT_NAME ${part})
  # The headers are C++20; consumers get the standard with the target.
  target_compile_features(vexo_${part} PUBLIC cxx_std_20)
  # The same names in this build, for projects that add Vexo as a subdirectory.
  add_library(Vexo::${part} ALIAS vexo_${part})
  list(APPEND vexo_framework_targets vexo_${part})
  # Each folder keeps its layout under include/vexo. The headers include
  # each other relative to themselves, so the targets and vexo.pc give only
  # the include folder, and consumers write <vexo/cipher/cipher.h>.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${part}/
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vexo/${part}
          COMPONENT development
          FILES_MATCHING PATTERN "*.h")
endforeach()

install(TARGETS ${vexo_framework_targets} EXPORT VexoTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)

set(vexo_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Vexo)
install(EXPORT VexoTargets NAMESPACE Vexo:: DESTINATION ${vexo_cmake_dir} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VexoConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/VexoConfig.cmake
                              INSTALL_DESTINATION ${vexo_cmake_dir})
# 1.1 serves a project that asks for 1.0 or 1.1, not one that asks for 2.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VexoConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VexoConfig.cmake ${PROJECT_BINARY_DIR}/VexoConfigVersion.cmake
        DESTINATION ${vexo_cmake_dir} COMPONENT development)

# The pkg-config file finds its prefix from where it lies, so that it stays
# right in a package built for /usr and in a staged (DESTDIR) install.
file(RELATIVE_PATH vexo_pc_to_prefix "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" vexo_pc_to_prefix "${vexo_pc_to_prefix}")
set(vexo_pc_libs)
foreach(part managers ciphers cipher hash protection)  # users before what they use
  string(APPEND vexo_pc_libs " -lvexo_${part}")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/vexo.pc.in ${PROJECT_BINARY_DIR}/vexo.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vexo.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)

# The manual pages are installed compressed, as man finds them and as Debian
# wants them; gzip -n leaves the time and name out, so the same page always
# gives the same bytes.
find_program(VEXO_GZIP gzip REQUIRED)
set(vexo_manual_dir ${PROJECT_BINARY_DIR}/manual)
file(MAKE_DIRECTORY ${vexo_manual_dir})
set(vexo_manual_pages ${PROJECT_BINARY_DIR}/cli/vexo-cli.1)
if(TARGET vexo)
  list(APPEND vexo_manual_pages ${PROJECT_SOURCE_DIR}/app/vexo.1)
endif()
set(vexo_compressed_pages)
foreach(page IN LISTS vexo_manual_pages)
  get_filename_component(name ${page} NAME)
  add_custom_command(OUTPUT ${vexo_manual_dir}/${name}.gz
                     COMMAND ${VEXO_GZIP} -9nc ${page} > ${vexo_manual_dir}/${name}.gz
                     DEPENDS ${page}
                     COMMENT "Compressing the manual page ${name}")
  list(APPEND vexo_compressed_pages ${vexo_manual_dir}/${name}.gz)
endforeach()
add_custom_target(vexo-manuals-compressed ALL DEPENDS ${vexo_compressed_pages})
add_dependencies(vexo-manuals-compressed vexo-cli-manual)

# The programs and what a desktop needs to show them. Each program is a
# component of its own, so that vexo-cli can be had without the window and its
# toolkit (the Debian packages vexo-cli and vexo).
install(TARGETS vexo-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
install(FILES ${vexo_manual_dir}/vexo-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
if(TARGET vexo)
  install(TARGETS vexo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT window)
  install(FILES ${vexo_manual_dir}/vexo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT window)
  install(FILES ${PROJECT_SOURCE_DIR}/app/vexo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          COMPONENT window)
  install(FILES ${PROJECT_SOURCE_DIR}/app/vexo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          COMPONENT window)
endif()
