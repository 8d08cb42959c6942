# The core once more as position-independent code, for the modules that
# other programs load (Python, SQLite, PostgreSQL). The programs of this
# project keep the core built for an executable.
get_target_property(core_sources sqltables_core SOURCES)
get_target_property(core_dir sqltables_core SOURCE_DIR)
list(TRANSFORM core_sources PREPEND ${core_dir}/)
add_library(sqltables_core_pic STATIC ${core_sources})
set_target_properties(sqltables_core_pic PROPERTIES POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(sqltables_core_pic PUBLIC ${core_dir})
target_compile_options(sqltables_core_pic PRIVATE
  $<TARGET_PROPERTY:sqltables_core,COMPILE_OPTIONS>)
target_compile_definitions(sqltables_core_pic PRIVATE
  $<TARGET_PROPERTY:sqltables_core,COMPILE_DEFINITIONS>)

# Debian's interpreter, whose dist-packages hold pybind11, pytest and Dask,
# rather than whichever python3 comes first on PATH.
if(EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python interpreter")
endif()
