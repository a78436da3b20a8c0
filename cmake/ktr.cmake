# Small wrappers so that every module is declared the same way, and so that
# the portability check (cross build) turns libraries and programs into
# object libraries: compiled, not linked.

# ktr_library(NAME <SHARED|STATIC> SOURCES ... [LINK ...])
function(ktr_library name kind)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  if(KTR_PORTABILITY_CHECK)
    add_library(${name} OBJECT ${ARG_SOURCES})
  else()
    add_library(${name} ${kind} ${ARG_SOURCES})
    if(kind STREQUAL "SHARED")
      # The package's libraries keep their own names (ZRT45GD, ...).
      set_target_properties(${name} PROPERTIES PREFIX "")
      set_property(GLOBAL APPEND PROPERTY KTR_INSTALLED_TARGETS ${name})
    endif()
  endif()
  if(ARG_LINK)
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  endif()
endfunction()

# ktr_executable(NAME SOURCES ... [LINK ...])
function(ktr_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  if(KTR_PORTABILITY_CHECK)
    add_library(${name} OBJECT ${ARG_SOURCES})
  else()
    add_executable(${name} ${ARG_SOURCES})
    set_property(GLOBAL APPEND PROPERTY KTR_INSTALLED_TARGETS ${name})
  endif()
  if(ARG_LINK)
    target_link_libraries(${name} PRIVATE ${ARG_LINK})
  endif()
endfunction()

# ktr_test(NAME SOURCES ... [LINK ...]): a GoogleTest program, one CTest
# test per test case. Not built by the portability check.
# LOCK names a resource its cases share with other tests' cases: ctest runs
# no two tests of one lock at once. LABELS are given to every case. DEPENDS
# names the programs and libraries it runs or loads, built before it.
function(ktr_test name)
  cmake_parse_arguments(ARG "" "LOCK" "SOURCES;LINK;LABELS;DEPENDS" ${ARGN})
  if(KTR_PORTABILITY_CHECK OR NOT KTR_TESTS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} ktr_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  # The tests find the built programs themselves (tests/support/bin_dir.h),
  # so they run alike under ctest and by hand from any folder.
  set(properties "")
  if(ARG_LOCK)
    list(APPEND properties RESOURCE_LOCK ${ARG_LOCK})
  endif()
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  if(properties)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${properties})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()

# ktr_benchmark(NAME SOURCES ... [LINK ...])
function(ktr_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  if(KTR_PORTABILITY_CHECK OR NOT KTR_BENCH)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# ktr_fuzzer(NAME SOURCES ... [LINK ...] [CORPUS dir] [SECONDS n]): a
# libFuzzer target, built with KTR_FUZZ only; scripts/fuzz-smoke.sh runs
# each one briefly (SECONDS of its own, else the script's default).
function(ktr_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS;SECONDS" "SOURCES;LINK" ${ARGN})
  if(NOT KTR_FUZZ OR KTR_PORTABILITY_CHECK)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY KTR_FUZZERS "${name}|${ARG_CORPUS}|${ARG_SECONDS}")
endfunction()
