# Test script (cmake -P): the catalogue embedder refuses a file that is not valid UTF-8
# and writes nothing for it, while it embeds the same file once repaired.
#   -DEMBED_GZIP=<the embed_gzip program> -DWORK_DIR=<scratch directory>
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(embed name contents)
  file(WRITE ${WORK_DIR}/${name}.json "${contents}")
  execute_process(COMMAND ${EMBED_GZIP} ${WORK_DIR}/${name}.json ${WORK_DIR}/${name}.cpp _symbol ${name}.json
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  set(status ${status} PARENT_SCOPE)
  set(errors "${errors}" PARENT_SCOPE)
endfunction()

# A lone continuation byte, an overlong "/" and an encoded surrogate, each in a translation.
foreach(bad 128 "192;175" "237;160;128")
  set(bytes "")
  foreach(code ${bad})
    string(ASCII ${code} byte)
    string(APPEND bytes "${byte}")
  endforeach()
  embed(bad "[{\"id\": \"a\", \"translation\": \"x${bytes}y\"}]\n")
  if(status EQUAL 0 OR NOT errors MATCHES "bad.json is not valid UTF-8")
    message(FATAL_ERROR "bytes ${bad}: status ${status}, errors: ${errors}")
  endif()
  if(EXISTS ${WORK_DIR}/bad.cpp)
    message(FATAL_ERROR "bytes ${bad}: output written for a refused catalogue")
  endif()
endforeach()

string(ASCII 195 169 e_acute)  # "é" in UTF-8
embed(good "[{\"id\": \"a\", \"translation\": \"${e_acute}t${e_acute}\"}]\n")
if(NOT status EQUAL 0 OR NOT EXISTS ${WORK_DIR}/good.cpp)
  message(FATAL_ERROR "a valid catalogue was refused: status ${status}, errors: ${errors}")
endif()
