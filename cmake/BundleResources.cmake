# The XML resource files each bundle carries in Contents/Resources, and a function that copies
# them there whenever the bundle's target is built. Include from the top-level CMakeLists.txt
# and call, for example:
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
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bundle}/Contents/Resources
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ARGN} ${bundle}/Contents/Resources/
    VERBATIM)
endfunction()
