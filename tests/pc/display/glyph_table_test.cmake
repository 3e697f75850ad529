# The build's glyph table step refuses a table file that is not one row for each byte in order,
# naming the row: each faulty copy of TABLE made here must fail with its message.
#   cmake -DTABLE=<iran-system.tsv> -DGENERATOR=<glyph_table.cmake> -DWORK=<dir> -P glyph_table_test.cmake
cmake_minimum_required(VERSION 3.20)

file(READ ${TABLE} good)
file(MAKE_DIRECTORY ${WORK})
set(failures "")
# "what is wrong|the text replaced|its replacement|the message expected"
set(cases
  "a byte left out|0x41\tU+0041\tLATIN CAPITAL LETTER A\n||byte 0x41 expected, found: 0x42"
  "a byte twice|0x42\tU+0042\t|0x41\tU+0042\t|byte 0x42 expected, found: 0x41"
  "a surrogate|0x41\tU+0041\t|0x41\tU+D800\t|not a Unicode scalar value: 0x41"
  "past Unicode|0x41\tU+0041\t|0x41\tU+110000\t|not a Unicode scalar value: 0x41"
  "no code point|0x41\tU+0041\t|0x41\t\t|not a row .*: 0x41"
  "the last byte left out|0xFF\tU+00A0\tNO-BREAK SPACE\n||255 bytes, not 256")
foreach(case ${cases})
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 what)
  list(GET parts 1 from)
  list(GET parts 2 to)
  list(GET parts 3 expected)
  string(REPLACE "${from}" "${to}" bad "${good}")
  if(bad STREQUAL good)
    string(APPEND failures "\n  ${what}: the case changes nothing in ${TABLE}")
    continue()
  endif()
  file(WRITE ${WORK}/bad.tsv "${bad}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DTABLE=${WORK}/bad.tsv -DOUTPUT=${WORK}/bad.inc
                          -P ${GENERATOR}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    string(APPEND failures "\n  ${what}: accepted")
  elseif(NOT output MATCHES "${expected}")
    string(APPEND failures "\n  ${what}: refused, but not with \"${expected}\":\n${output}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -DTABLE=${TABLE} -DOUTPUT=${WORK}/good.inc -P ${GENERATOR}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  string(APPEND failures "\n  the table itself: refused:\n${output}")
endif()
if(failures)
  message(FATAL_ERROR "The glyph table step:${failures}")
endif()
