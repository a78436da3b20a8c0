# Warnings for the project's own code. KTR_WERROR (on by default) makes them
# errors in every build of the test command. -Wsign-conversion and
# -Wnull-dereference stay off: the first floods on ordinary size arithmetic,
# the second reports false positives inside the standard library.
option(KTR_WERROR "Treat warnings as errors" ON)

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
if(KTR_WERROR)
  add_compile_options(-Werror)
endif()
