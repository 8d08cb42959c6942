# The core as position-independent code in a static library, for the
# modules that other programs load (Python, SQLite, PostgreSQL). Where the
# installed shared library is built, its objects serve; elsewhere (the
# sanitizer and fuzzing builds) the core is compiled once more.
if(TARGET sqltables_shared)
  add_library(sqltables_core_pic STATIC $<TARGET_OBJECTS:sqltables_shared>)
else()
  get_target_property(core_sources sqltables_core SOURCES)
  get_target_property(core_dir sqltables_core SOURCE_DIR)
  list(TRANSFORM core_sources PREPEND ${core_dir}/)
  add_library(sqltables_core_pic STATIC ${core_sources})
  set_target_properties(sqltables_core_pic PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(sqltables_core_pic PRIVATE
    $<TARGET_PROPERTY:sqltables_core,COMPILE_OPTIONS>)
  target_compile_definitions(sqltables_core_pic PRIVATE
    $<TARGET_PROPERTY:sqltables_core,COMPILE_DEFINITIONS>)
endif()
target_include_directories(sqltables_core_pic PUBLIC
  $<TARGET_PROPERTY:sqltables_core,SOURCE_DIR>)
# A module exports its entry points only: the core's symbols stay inside it,
# clear of whatever else the host program has loaded.
target_link_options(sqltables_core_pic INTERFACE -Wl,--exclude-libs,ALL)

# Debian's interpreter, whose dist-packages hold pybind11, pytest and Dask,
# rather than whichever python3 comes first on PATH.
if(EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python interpreter")
endif()
