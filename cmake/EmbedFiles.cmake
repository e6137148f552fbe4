# Turns the program icon's PNG files into byte arrays in a generated source
# file, so the program carries its resources without files beside it.
# Changing a picture re-runs this when the program is next built.
set(mainicon_sizes 16 24 32 48 64 72 96 128)
set(EMBEDDED_ARRAYS "")
set(EMBEDDED_ENTRIES "")
foreach(size IN LISTS mainicon_sizes)
  set(name mainicon-${size}.png)
  set(file ${CMAKE_SOURCE_DIR}/app/res/${name})
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND EMBEDDED_ARRAYS "const std::uint8_t mainicon_${size}[] = {${bytes}};\n")
  string(APPEND EMBEDDED_ENTRIES "    {\"${name}\", mainicon_${size}},\n")
endforeach()
set(EMBEDDED_FILES_SOURCE ${CMAKE_BINARY_DIR}/generated/app/embedded_files.cpp)
configure_file(${CMAKE_SOURCE_DIR}/app/embedded_files.cpp.in ${EMBEDDED_FILES_SOURCE} @ONLY)
