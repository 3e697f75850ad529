# Each layer reaches the others only through the build's layer directories ("pc/name.hpp"), so
# no file of flow/, screen/ or pc/ under ROOT, in any of their folders, may name an include by a path that climbs out of
# its directory ("../pc/name.hpp") or starts at the root: that would find any layer's headers
# however the build keeps them apart. Fails naming each such line; on success, touches STAMP.
#   cmake -DROOT=<source tree> [-DSTAMP=<file>] -P includes.cmake
set(found "")
foreach(layer flow screen pc)
  file(GLOB_RECURSE sources ${ROOT}/${layer}/*.cpp ${ROOT}/${layer}/*.hpp ${ROOT}/${layer}/*.h)
  foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      if(line MATCHES "include[ \t]*[\"<]([^\">]*)[\">]")
        set(path ${CMAKE_MATCH_1})
        if(path MATCHES "^/" OR path MATCHES "(^|/)\\.\\.(/|$)")
          file(RELATIVE_PATH name ${ROOT} ${source})
          string(APPEND found "\n  ${name}: ${line}")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "An include climbs out of its layer; name it as \"<layer>/name.hpp\":"
                      "${found}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
