# Writes OUTPUT, a ctest file that labels each test of BINARY by where it stands and what it
# does, so that a run can pick tests by their nature rather than by their names:
#   the room, the folder of its file under tests/ ("pc/sound", "program", "screen", ...);
#   "timing", for the tests of the sound room, whose speaker plays in real time, and any other
#   whose file starts a sound server of its own (PulseServer, PipeWireServer): they judge cues,
#   devices, servers and what those recorded against the clock (a device opened within the
#   start limit, a cue heard whole), which a loaded machine would upset, so scripts/test.sh
#   runs these apart, one a core.
# Run after each build of the test program, from the program's own list of its tests and the
# files they are written in. Called as
#   cmake -DBINARY=... -DSOURCE_DIR=<tests/> -DOUTPUT=... -P labels.cmake
cmake_minimum_required(VERSION 3.20)

execute_process(COMMAND "${BINARY}" --gtest_list_tests "--gtest_output=json:${OUTPUT}.json"
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${BINARY} --gtest_list_tests failed (${status}): ${error}")
endif()
file(READ "${OUTPUT}.json" listing)
file(REMOVE "${OUTPUT}.json")

set(lines "")
string(JSON suites LENGTH "${listing}" testsuites)
math(EXPR lastSuite "${suites} - 1")
foreach(s RANGE ${lastSuite})
  string(JSON suite GET "${listing}" testsuites ${s} name)
  string(JSON tests LENGTH "${listing}" testsuites ${s} testsuite)
  math(EXPR lastTest "${tests} - 1")
  foreach(t RANGE ${lastTest})
    string(JSON name GET "${listing}" testsuites ${s} testsuite ${t} name)
    string(JSON source GET "${listing}" testsuites ${s} testsuite ${t} file)
    if(NOT DEFINED labels_${source})
      file(RELATIVE_PATH relative "${SOURCE_DIR}" "${source}")
      get_filename_component(room "${relative}" DIRECTORY)
      set(labels "${room}")
      file(STRINGS "${source}" servers REGEX "PulseServer|PipeWireServer" LIMIT_COUNT 1)
      if(room STREQUAL "pc/sound" OR servers)
        list(APPEND labels timing)
      endif()
      set(labels_${source} "${labels}")
    endif()
    string(APPEND lines
           "set_tests_properties([==[${suite}.${name}]==] PROPERTIES LABELS \"${labels_${source}}\")\n")
  endforeach()
endforeach()
file(WRITE "${OUTPUT}" "${lines}")
