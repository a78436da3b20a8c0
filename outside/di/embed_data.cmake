# Turns data files into a C++ source: one byte array per file, so that the
# library carries its texts and needs no file at run time.
#   cmake -DOUTPUT=<file.cpp> -DNAMESPACE=<ns> -DINPUTS="name=path|name=path" -P embed_data.cmake
set(body "// Generated from the data files beside embed_data.cmake; do not edit.\n#include <cstddef>\n\nnamespace ${NAMESPACE} {\n")
string(REPLACE "|" ";" inputs "${INPUTS}")
foreach(item IN LISTS inputs)
  string(REPLACE "=" ";" pair "${item}")
  list(GET pair 0 name)
  list(GET pair 1 path)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Break the array into lines of 16 bytes.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
  string(APPEND body "\nextern const unsigned char ${name}[] = {\n${bytes}0x00};\n")
  string(APPEND body "extern const std::size_t ${name}Size = ${size};\n")
endforeach()
string(APPEND body "\n} // namespace ${NAMESPACE}\n")
file(WRITE "${OUTPUT}.tmp" "${body}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
