# End-to-end suites: the built plug-in under a Go test host that serves the host's
# RPC service with Go's own net/rpc. Go is required: without it the suites could only
# talk to our own encoder, which proves nothing about the real host.
find_program(GO_EXECUTABLE go)
if(NOT GO_EXECUTABLE)
  message(FATAL_ERROR "Go is needed to build the end-to-end test host (Debian package golang-go; "
                      "tools/install-deps.sh installs it). To build without tests, configure with -DQUILLMAR_TESTS=OFF.")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(QUILLMAR_E2E_DIR ${CMAKE_CURRENT_LIST_DIR})
set(CFHOST_BIN ${CMAKE_BINARY_DIR}/cfhost)
file(GLOB CFHOST_SOURCES CONFIGURE_DEPENDS ${QUILLMAR_E2E_DIR}/cfhost/*.go)
# Standard library only: no module download, a cache inside the build tree (works as
# root in CI and offline), and no VCS stamping (the source may be a git worktree).
add_custom_command(
  OUTPUT ${CFHOST_BIN}
  COMMAND ${CMAKE_COMMAND} -E env GOENV=off GOCACHE=${CMAKE_BINARY_DIR}/go-cache GOPATH=${CMAKE_BINARY_DIR}/go-path
          GOFLAGS=-buildvcs=false GOPROXY=off GO111MODULE=on CGO_ENABLED=0
          ${GO_EXECUTABLE} build -trimpath -o ${CFHOST_BIN} .
  WORKING_DIRECTORY ${QUILLMAR_E2E_DIR}/cfhost
  DEPENDS ${CFHOST_SOURCES} ${QUILLMAR_E2E_DIR}/cfhost/go.mod
  COMMENT "Building the Go test host"
  VERBATIM)
add_custom_target(go_test_host ALL DEPENDS ${CFHOST_BIN})

# A second, minimal plug-in that prints what the host connection answers, so the
# host layer is checked against the Go host independently of the commands.
add_executable(quillmar_host_probe ${QUILLMAR_E2E_DIR}/host_probe.cpp)
target_link_libraries(quillmar_host_probe PRIVATE quillmar_core quillmar_warnings)

# The sanitizers reserve terabytes of address space: suites that run the plug-in under an
# address-space limit leave the limit out for such a build.
if(QUILLMAR_ASAN OR QUILLMAR_TSAN)
  set(QUILLMAR_E2E_SANITIZED 1)
else()
  set(QUILLMAR_E2E_SANITIZED 0)
endif()

file(GLOB QUILLMAR_E2E_SUITES CONFIGURE_DEPENDS ${QUILLMAR_E2E_DIR}/test_*.py)
foreach(suite ${QUILLMAR_E2E_SUITES})
  get_filename_component(suite_name ${suite} NAME_WE)
  add_test(NAME e2e.${suite_name}
           COMMAND ${Python3_EXECUTABLE} -m unittest -v ${suite_name}
           WORKING_DIRECTORY ${QUILLMAR_E2E_DIR})
  set_tests_properties(e2e.${suite_name} PROPERTIES
    LABELS e2e
    TIMEOUT 600
    ENVIRONMENT "QUILLMAR_BIN=$<TARGET_FILE:quillmar>;CFHOST_BIN=${CFHOST_BIN};QUILLMAR_SOURCE_DIR=${CMAKE_SOURCE_DIR};QUILLMAR_PROBE_BIN=$<TARGET_FILE:quillmar_host_probe>;QUILLMAR_BUILD_NUMBER=${Build_Number};QUILLMAR_SANITIZED=${QUILLMAR_E2E_SANITIZED};PYTHONDONTWRITEBYTECODE=1")
endforeach()
