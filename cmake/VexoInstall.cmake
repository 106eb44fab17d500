# What `cmake --install` puts in place: the framework as a CMake package
# (Vexo::protection ... Vexo::managers, and Vexo::vexo for all of them) and a
# pkg-config file, its headers under include/vexo, both programs, their manual
# pages, the desktop entry and the icon.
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
  # Each folder keeps its layout under include/vexo; sources include each
  # other as "cipher/cipher.h", and that include directory is in the targets.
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

# The programs and what a desktop needs to show them.
install(TARGETS vexo-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
install(FILES ${PROJECT_BINARY_DIR}/cli/vexo-cli.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
if(TARGET vexo)
  install(TARGETS vexo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  install(FILES ${PROJECT_SOURCE_DIR}/app/vexo.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
  install(FILES ${PROJECT_SOURCE_DIR}/app/vexo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          COMPONENT programs)
  install(FILES ${PROJECT_SOURCE_DIR}/app/vexo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          COMPONENT programs)
endif()
