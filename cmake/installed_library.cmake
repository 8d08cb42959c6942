# The core as installed, included by src/core/CMakeLists.txt (whose folder
# the paths below start from): libsqltables.so.1, compiled again from the
# same sources as position-independent code and exporting only the API of
# the public headers, and libsqltables.a, the core's objects as they are.
set(sqltables_exports ${CMAKE_CURRENT_LIST_DIR}/sqltables.map)
add_library(sqltables_shared SHARED $<TARGET_PROPERTY:sqltables_core,SOURCES>)
target_include_directories(sqltables_shared PRIVATE
  $<TARGET_PROPERTY:sqltables_core,INCLUDE_DIRECTORIES>)
target_compile_definitions(sqltables_shared PRIVATE
  $<TARGET_PROPERTY:sqltables_core,COMPILE_DEFINITIONS>)
target_compile_options(sqltables_shared PRIVATE
  $<TARGET_PROPERTY:sqltables_core,COMPILE_OPTIONS>
  # Nothing interposes the library's own functions: keep them inlinable.
  $<$<CXX_COMPILER_ID:GNU,Clang>:-fno-semantic-interposition>)
set_target_properties(sqltables_shared PROPERTIES
  OUTPUT_NAME sqltables EXPORT_NAME core
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
  LINK_DEPENDS ${sqltables_exports})
target_link_options(sqltables_shared PRIVATE
  -Wl,--version-script=${sqltables_exports} -Wl,--no-undefined)
add_library(sqltables_static STATIC $<TARGET_OBJECTS:sqltables_core>)
set_target_properties(sqltables_static PROPERTIES
  OUTPUT_NAME sqltables EXPORT_NAME core_static)
foreach(library sqltables_shared sqltables_static)
  target_include_directories(${library} INTERFACE
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/sqltables>)
  target_compile_features(${library} INTERFACE cxx_std_17)
endforeach()

# Installed: the libraries, the public headers (not the internals), an
# exported CMake package (find_package(sqltables): sqltables::core and
# sqltables::core_static) and a pkg-config file.
include(CMakePackageConfigHelpers)
set(sqltables_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/sqltables)
install(TARGETS sqltables_shared sqltables_static EXPORT sqltables-targets)
install(FILES uGetTables.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/sqltables)
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/references/references.h)
  install(FILES references/references.h references/qualified_names.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/sqltables/references)
endif()
install(EXPORT sqltables-targets NAMESPACE sqltables::
  DESTINATION ${sqltables_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/sqltables-config.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/sqltables-config.cmake
  INSTALL_DESTINATION ${sqltables_cmake_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/sqltables-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/sqltables-config.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/sqltables-config-version.cmake
  DESTINATION ${sqltables_cmake_dir})
foreach(dir INCLUDEDIR LIBDIR)
  if(IS_ABSOLUTE ${CMAKE_INSTALL_${dir}})
    set(pc_${dir} ${CMAKE_INSTALL_${dir}})
  else()
    set(pc_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/sqltables.pc.in
  ${CMAKE_CURRENT_BINARY_DIR}/sqltables.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/sqltables.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
