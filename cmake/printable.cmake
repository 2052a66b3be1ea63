# The table of printable characters is generated at build time from ICU's character
# database, so that only the generator links ICU and the program starts without it.

find_package(ICU REQUIRED COMPONENTS uc)
add_executable(quillmar_gen_printable ${CMAKE_SOURCE_DIR}/tools/gen_printable.cpp)
target_link_libraries(quillmar_gen_printable PRIVATE ICU::uc quillmar_warnings)

set(_printable_output ${CMAKE_BINARY_DIR}/generated/printable_ranges.cpp)
add_custom_command(
  OUTPUT ${_printable_output}
  COMMAND quillmar_gen_printable ${_printable_output}
  DEPENDS quillmar_gen_printable
  COMMENT "Generating the table of printable characters"
  VERBATIM)
list(APPEND QUILLMAR_GENERATED_SOURCES ${_printable_output})
