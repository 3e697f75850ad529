# Builds TARGET in BUILD_DIR. With HEADER: passes only when that fails with an error that names
# HEADER (whatever the compiler's wording); with EXPECT: only when it fails with output that
# matches that regular expression (the fence's message); with neither: when it builds.
#   cmake -DBUILD_DIR=<dir> -DTARGET=<target> [-DHEADER=<include path>] [-DEXPECT=<regex>]
#         -P expect_build.cmake
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT HEADER AND NOT EXPECT)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TARGET} should build, and does not:\n${output}")
  endif()
  return()
endif()
if(HEADER)
  string(REPLACE "." "\\." pattern "${HEADER}")
  set(pattern "error[^\n]*${pattern}")
else()
  set(pattern "${EXPECT}")
endif()
if(result EQUAL 0)
  message(FATAL_ERROR "${TARGET} should not build, and does:\n${output}")
elseif(NOT output MATCHES "${pattern}")
  message(FATAL_ERROR "${TARGET} fails, but not with an error matching ${pattern}:\n${output}")
endif()
message(STATUS "${TARGET} does not build, as it must not:\n${CMAKE_MATCH_0}")
