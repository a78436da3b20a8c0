# Warnings for the project's own code. KTR_WERROR makes them errors; it is
# off by default, so that a packager's plain build with another compiler
# or optimisation level is not stopped by a new warning, and the test
# command turns it on in each of its builds. -Wsign-conversion and
# -Wnull-dereference stay off: the first floods on ordinary size arithmetic,
# the second reports false positives inside the standard library.
option(KTR_WERROR "Treat warnings as errors" OFF)

add_compile_options(
  -Wall -Wextra
  -Wshadow
  -Wconversion
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>
  $<$<COMPILE_LANGUAGE:CXX>:-Woverloaded-virtual>
  -Wimplicit-fallthrough
  -Wundef
  $<$<CXX_COMPILER_ID:GNU>:-Wduplicated-cond>
  $<$<CXX_COMPILER_ID:GNU>:-Wduplicated-branches>
  # clang's -Wconversion takes -Wsign-conversion in too.
  $<$<CXX_COMPILER_ID:Clang>:-Wno-sign-conversion>)
# GCC 12 at -O3 reports string concatenation (std::string operator+) as an
# overlapping copy, and small std::vector inserts as copies out of bounds
# or reads past them, all from inside libstdc++ (GCC bugs 105329, 105651
# and 107852, mended in 13); the Release build met them in some forty
# places, none a real fault.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
endif()
if(KTR_WERROR)
  add_compile_options(-Werror)
endif()
