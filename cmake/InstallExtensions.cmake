# Run at install time (cmake --install, cpack): writes the file managers' Python extensions for
# every user of the machine into DESTDIR/PREFIX/share, each calling PREFIX/bin/cmhost. These are
# the extensions that "cmhost integrate" writes for one user; where both are present they show
# one entry. Input: SOURCE_DIR (the extension sources), ENTRIES ("FILE|FOLDER" or
# "FILE|FOLDER|NAME", FOLDER below PREFIX/share, NAME the installed name when it is not FILE),
# PREFIX.
set(cmhost "${PREFIX}/bin/cmhost")
# The path goes into a Python bytes literal as it is; a prefix that would need quoting there is
# refused rather than written wrongly.
if(NOT cmhost MATCHES "^/[A-Za-z0-9/._+-]+$")
  message(FATAL_ERROR "the file-manager extensions need an install prefix of plain characters, not ${PREFIX}")
endif()
foreach(entry IN LISTS ENTRIES)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 file)
  list(GET parts 1 folder)
  set(name "${file}")
  list(LENGTH parts count)
  if(count GREATER 2)
    list(GET parts 2 name)
  endif()
  file(READ "${SOURCE_DIR}/${file}" text)
  string(REPLACE "b'@CMHOST@'" "b'${cmhost}'" text "${text}")
  string(REPLACE "@MARK@" "Installed with Delvetree for every user of this machine." text "${text}")
  set(target "$ENV{DESTDIR}${PREFIX}/share/${folder}/${name}")
  message(STATUS "Installing: ${target}")
  file(WRITE "${target}" "${text}")
endforeach()
