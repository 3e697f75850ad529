# Run at install time (install(SCRIPT)): writes bin/varmotis, the launcher, naming the directory
# actually installed into, and installs it. Set before it runs: VARMOTIS_LIBEXEC_DIR and
# VARMOTIS_BIN_DIR (relative to the prefix, or absolute), VARMOTIS_LAUNCHER_IN (the template)
# and VARMOTIS_LAUNCHER_WORK (a directory of the build tree to write it in).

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
