# Shared build rules: one static library per source folder, named after its path.

function(jovik_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(JOVIK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# jovik_library(<folder> [SUBDIRS names...] [DEPS targets...])
# Builds every .cpp of the folder and of the listed subfolders (not other subfolders, which
# may be libraries of their own) into the static library named after the folder with "/"
# turned into "_". The test executable of the folder takes the same subfolders.
function(jovik_library folder)
  cmake_parse_arguments(ARG "" "" "SUBDIRS;DEPS" ${ARGN})
  string(REPLACE "/" "_" target "${folder}")
  set(sources)
  foreach(dir IN ITEMS "." ${ARG_SUBDIRS})
    file(GLOB found CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/${folder}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(${target} STATIC ${sources})
  set_property(TARGET ${target} PROPERTY JOVIK_SUBDIRS "${ARG_SUBDIRS}")
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch.h)
  jovik_warnings(${target})
endfunction()

# jovik_test(<folder> [DEPS targets...])
# One test executable per source folder: every .cpp under tests/<folder> and under the
# subfolders its library was built from.
function(jovik_test folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  string(REPLACE "/" "_" name "${folder}")
  set(subdirs)
  if(TARGET ${name})
    get_target_property(subdirs ${name} JOVIK_SUBDIRS)
    if(NOT subdirs)
      set(subdirs)
    endif()
  endif()
  set(sources)
  foreach(dir IN ITEMS "." ${subdirs})
    file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE testsupport ${ARG_DEPS})
  target_precompile_headers(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch.h <gtest/gtest.h>)
  jovik_warnings(test_${name})
  jovik_test_shards(test_${name})
endfunction()

# jovik_test_shards(<executable>)
# Registers the executable with CTest as a few shards (googletest's own sharding), not one entry
# per test: a process per test paid its start and its fixture database over and over.
# JOVIK_TEST_SHARDS_<executable> sets the count (default 2) for the large suites.
function(jovik_test_shards exe)
  set(count 2)
  if(DEFINED JOVIK_TEST_SHARDS_${exe})
    set(count ${JOVIK_TEST_SHARDS_${exe}})
  endif()
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${exe}:${i} COMMAND ${exe} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${exe}:${i} PROPERTIES
                         ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${count};GTEST_SHARD_INDEX=${i}"
                         TIMEOUT 1800 COST ${count})
  endforeach()
endfunction()
