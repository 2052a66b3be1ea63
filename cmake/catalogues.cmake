# The message catalogues are embedded in the program as gzip streams: a small generator,
# built first, compresses each catalogue into a generated source file. Editing a catalogue
# re-runs its generation; nothing is read from disk at run time.

add_executable(quillmar_embed_gzip ${CMAKE_SOURCE_DIR}/tools/embed_gzip.cpp ${CMAKE_SOURCE_DIR}/src/json/utf8.cpp
                                   ${CMAKE_SOURCE_DIR}/src/util/char_escape.cpp)
target_include_directories(quillmar_embed_gzip PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(quillmar_embed_gzip PRIVATE ZLIB::ZLIB quillmar_warnings)

set(QUILLMAR_CATALOGUE_DIR ${CMAKE_BINARY_DIR}/generated/catalogues)
file(MAKE_DIRECTORY ${QUILLMAR_CATALOGUE_DIR})

# Each pair: catalogue path below the source directory, and the symbol holding its stream.
set(QUILLMAR_CATALOGUES
    "i18n/messages/en_US.json" _i18nMessagesEn_usJson
    "i18n/messages/fr.json" _i18nMessagesFrJson)

list(LENGTH QUILLMAR_CATALOGUES _quillmar_catalogue_items)
math(EXPR _quillmar_catalogue_last "${_quillmar_catalogue_items} - 1")
foreach(_index RANGE 0 ${_quillmar_catalogue_last} 2)
  math(EXPR _symbol_index "${_index} + 1")
  list(GET QUILLMAR_CATALOGUES ${_index} _catalogue)
  list(GET QUILLMAR_CATALOGUES ${_symbol_index} _symbol)
  set(_output ${QUILLMAR_CATALOGUE_DIR}/${_symbol}.cpp)
  add_custom_command(
    OUTPUT ${_output}
    COMMAND quillmar_embed_gzip ${CMAKE_SOURCE_DIR}/${_catalogue} ${_output} ${_symbol} ${_catalogue}
    DEPENDS quillmar_embed_gzip ${CMAKE_SOURCE_DIR}/${_catalogue}
    COMMENT "Embedding ${_catalogue}"
    VERBATIM)
  list(APPEND QUILLMAR_GENERATED_SOURCES ${_output})
endforeach()

if(QUILLMAR_TESTS)
  add_test(NAME catalogue_embedding_refuses_invalid_utf8
           COMMAND ${CMAKE_COMMAND} -DEMBED_GZIP=$<TARGET_FILE:quillmar_embed_gzip>
                   -DWORK_DIR=${CMAKE_BINARY_DIR}/embed-gzip-test -P ${CMAKE_SOURCE_DIR}/cmake/embed_gzip_refuses.cmake)
  set_tests_properties(catalogue_embedding_refuses_invalid_utf8 PROPERTIES LABELS unit)
endif()
