# The XML resource files each bundle carries in Contents/Resources, and a function that makes
# the copies there part of building the bundle's target: each is an output of the build, copied
# again when its source changes. Include from the directory that defines the target and call, for
# example:
#   delvetree_copy_resources(Installer ${CMAKE_BINARY_DIR}/Installer.app ${DELVETREE_INSTALLER_XML})
set(DELVETREE_INSTALLER_XML
    ${CMAKE_SOURCE_DIR}/framework/resources/xml/fw_error_strings.xml
    ${CMAKE_SOURCE_DIR}/framework/resources/xml/fw_gui_strings.xml
    ${CMAKE_SOURCE_DIR}/installer/resources/strings.xml
    ${CMAKE_SOURCE_DIR}/installer/resources/install-data.xml)
set(DELVETREE_PLUGIN_XML
    ${CMAKE_SOURCE_DIR}/framework/resources/xml/fw_error_strings.xml
    ${CMAKE_SOURCE_DIR}/plugin/resources/delvetree_strings.xml)

function(delvetree_copy_resources target bundle)
  set(copies)
  foreach(source ${ARGN})
    get_filename_component(name ${source} NAME)
    set(copy ${bundle}/Contents/Resources/${name})
    add_custom_command(OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle}/Contents/Resources
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
      DEPENDS ${source}
      VERBATIM)
    list(APPEND copies ${copy})
  endforeach()
  add_custom_target(${target}_resources DEPENDS ${copies})
  add_dependencies(${target} ${target}_resources)
endfunction()
