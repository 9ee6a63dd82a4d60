# Resource files (classic resource-fork format, data fork) written at build time by mkrsrc.
#
#   delvetree_resource_file(TARGET <name> OUTPUT <file> RESOURCES <type> <id> <source> ...)
#
# makes <file> hold each <source>'s bytes as resource <type> (four characters) <id>, rebuilt when
# a source changes, and a target <name> (built by default) that produces it. For example, the
# Installer's resource file with its relaunch script:
#   delvetree_resource_file(TARGET InstallerResourceFile
#       OUTPUT ${CMAKE_BINARY_DIR}/Installer.app/Contents/Resources/Installer.rsrc
#       RESOURCES scpt 1000 ${CMAKE_SOURCE_DIR}/installer/resources/relaunch.sh)
function(delvetree_resource_file)
  cmake_parse_arguments(R "" "TARGET;OUTPUT" "RESOURCES" ${ARGN})
  list(LENGTH R_RESOURCES count)
  math(EXPR remainder "${count} % 3")
  if(count EQUAL 0 OR NOT remainder EQUAL 0)
    message(FATAL_ERROR "delvetree_resource_file: RESOURCES takes triples of type, ID and source")
  endif()
  set(sources)
  math(EXPR last "${count} - 1")
  foreach(index RANGE 2 ${last} 3)
    list(GET R_RESOURCES ${index} source)
    list(APPEND sources ${source})
  endforeach()
  get_filename_component(folder ${R_OUTPUT} DIRECTORY)
  add_custom_command(OUTPUT ${R_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND $<TARGET_FILE:mkrsrc> ${R_OUTPUT} ${R_RESOURCES}
    DEPENDS mkrsrc ${sources}
    COMMENT "Writing resource file ${R_OUTPUT}"
    VERBATIM)
  add_custom_target(${R_TARGET} ALL DEPENDS ${R_OUTPUT})
endfunction()
