# Builds TARGET in BUILD_DIR. With HEADER: passes only when that fails with an error that names
# HEADER (whatever the compiler's wording); without: passes when it builds.
#   cmake -DBUILD_DIR=<dir> -DTARGET=<target> [-DHEADER=<include path>] -P expect_build.cmake
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT HEADER)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TARGET} should build, and does not:\n${output}")
  endif()
  return()
endif()
string(REPLACE "." "\\." pattern "${HEADER}")
if(result EQUAL 0)
  message(FATAL_ERROR "${TARGET} should not build, and does:\n${output}")
elseif(NOT output MATCHES "error[^\n]*${pattern}")
  message(FATAL_ERROR "${TARGET} fails, but with no error naming ${HEADER}:\n${output}")
endif()
message(STATUS "${TARGET} does not build: ${HEADER} is out of its reach")
