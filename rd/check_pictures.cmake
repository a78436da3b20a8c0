# Runs the picture generator into a scratch folder and fails when its output
# differs from the committed pictures (regenerate with
# `build/bin/rd_draw_pictures rd/pictures`).
file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND "${GENERATOR}" "${SCRATCH}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the picture generator failed")
endif()
file(GLOB made RELATIVE "${SCRATCH}" "${SCRATCH}/*")
file(GLOB kept RELATIVE "${PICTURES}" "${PICTURES}/*")
list(SORT made)
list(SORT kept)
if(NOT made STREQUAL kept)
  message(FATAL_ERROR "rd/pictures holds ${kept}, the generator makes ${made}")
endif()
foreach(name IN LISTS made)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${SCRATCH}/${name}" "${PICTURES}/${name}"
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "rd/pictures/${name} is not the generator's output; regenerate it")
  endif()
endforeach()
