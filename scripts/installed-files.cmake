# Run at install time (install(SCRIPT)): writes the two files that name the directory actually
# installed into, bin/varmotis (the launcher) and the manual page, and installs them. Set before
# it runs: VARMOTIS_LIBEXEC_DIR, VARMOTIS_BIN_DIR and VARMOTIS_MAN_DIR (relative to the prefix,
# or absolute), VARMOTIS_LAUNCHER_IN and VARMOTIS_MANPAGE_IN (the templates) and
# VARMOTIS_LAUNCHER_WORK (a directory of the build tree to write them in).

set(libexecDir "${VARMOTIS_LIBEXEC_DIR}")
if(NOT IS_ABSOLUTE "${libexecDir}")
  set(libexecDir "${CMAKE_INSTALL_PREFIX}/${libexecDir}")
endif()
# A relative prefix is taken from the directory the install runs in, as the files are.
get_filename_component(libexecDir "${libexecDir}" ABSOLUTE)
set(binDir "${VARMOTIS_BIN_DIR}")
if(NOT IS_ABSOLUTE "${binDir}")
  set(binDir "${CMAKE_INSTALL_PREFIX}/${binDir}")
endif()
set(manDir "${VARMOTIS_MAN_DIR}")
if(NOT IS_ABSOLUTE "${manDir}")
  set(manDir "${CMAKE_INSTALL_PREFIX}/${manDir}")
endif()

# The launcher names the directory in single quotes, where the shell takes every character as it
# is but the single quote itself, which closes the quotes: each one becomes '\'' (close, a quoted
# quote, open again). Spaces, newlines, $, ` and " need nothing more.
string(REPLACE "'" "'\\''" quotedDir "${libexecDir}")
set(VARMOTIS_LIBEXEC_DIR_QUOTED "'${quotedDir}'")

# One file per prefix, so that installs into different prefixes can run at the same time.
string(MD5 prefixHash "${libexecDir}")
set(launcher "${VARMOTIS_LAUNCHER_WORK}/${prefixHash}/varmotis")
configure_file("${VARMOTIS_LAUNCHER_IN}" "${launcher}" @ONLY)
file(INSTALL DESTINATION "${binDir}" TYPE PROGRAM FILES "${launcher}")

# The manual page names the directory in a quoted macro argument: a double quote there is
# written \(dq, and a newline, which no argument can hold, shows as a space.
string(REPLACE "\"" "\\(dq" roffDir "${libexecDir}")
string(REPLACE "\n" " " roffDir "${roffDir}")
set(VARMOTIS_LIBEXEC_DIR_ROFF "${roffDir}")
set(manpage "${VARMOTIS_LAUNCHER_WORK}/${prefixHash}/varmotis.1")
configure_file("${VARMOTIS_MANPAGE_IN}" "${manpage}" @ONLY)
file(INSTALL DESTINATION "${manDir}/man1" TYPE FILE FILES "${manpage}")
