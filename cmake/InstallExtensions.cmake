# Included at install time (cmake --install, cpack): writes the file managers' Python extensions
# into DESTDIR/PREFIX/share, each calling PREFIX/bin/cmhost, and lists them in the install's
# manifest. These are the extensions that "cmhost integrate" writes for one user; where both are
# present they show one entry, and integrate leaves a file with this install's mark to the
# install. Input: DELVETREE_EXTENSION_SOURCES (the extension sources), DELVETREE_EXTENSIONS
# ("FILE|FOLDER" or "FILE|FOLDER|NAME", FOLDER below PREFIX/share, NAME the installed name when it
# is not FILE).
#
# cmhost's path goes into a Python bytes literal with every byte written as \xNN, so that any
# prefix (spaces, quotes, bytes outside ASCII) reads back exactly.
set(_delvetree_cmhost "${CMAKE_INSTALL_PREFIX}/bin/cmhost")
string(HEX "${_delvetree_cmhost}" _delvetree_hex)
string(REGEX REPLACE "(..)" "\\\\x\\1" _delvetree_literal "${_delvetree_hex}")
foreach(_delvetree_entry IN LISTS DELVETREE_EXTENSIONS)
  string(REPLACE "|" ";" _delvetree_parts "${_delvetree_entry}")
  list(GET _delvetree_parts 0 _delvetree_file)
  list(GET _delvetree_parts 1 _delvetree_folder)
  set(_delvetree_name "${_delvetree_file}")
  list(LENGTH _delvetree_parts _delvetree_count)
  if(_delvetree_count GREATER 2)
    list(GET _delvetree_parts 2 _delvetree_name)
  endif()
  file(READ "${DELVETREE_EXTENSION_SOURCES}/${_delvetree_file}" _delvetree_text)
  string(REPLACE "b'@CMHOST@'" "b'${_delvetree_literal}'" _delvetree_text "${_delvetree_text}")
  # "cmhost integrate" knows these files by the start of this line.
  string(REPLACE "@MARK@" "Installed with Delvetree by its package or cmake --install; removed with that install."
         _delvetree_text "${_delvetree_text}")
  set(_delvetree_target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/${_delvetree_folder}/${_delvetree_name}")
  message(STATUS "Installing: ${_delvetree_target}")
  file(WRITE "${_delvetree_target}" "${_delvetree_text}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_delvetree_target}")
endforeach()
