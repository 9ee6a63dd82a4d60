# The XML resource files each bundle carries in Contents/Resources, and functions that make the
# copies there part of building the bundle's target and install them. Each base file (the
# development region's texts, English) may have translations beside it in LANG.lproj folders
# (framework/resources/xml/de.lproj/fw_error_strings.xml); they go into the bundle's
# Contents/Resources/LANG.lproj the same way. Include from the directory that defines the target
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

# The base files given and every translation of them, as two lists of the same length: the
# sources in <sources_var>, and in <places_var> where each goes inside Contents/Resources
# ("NAME" or "LANG.lproj/NAME"). A new LANG.lproj folder is picked up when CMake runs again,
# which the build does by itself.
function(delvetree_resource_places sources_var places_var)
  set(sources)
  set(places)
  foreach(source ${ARGN})
    get_filename_component(folder ${source} DIRECTORY)
    get_filename_component(name ${source} NAME)
    list(APPEND sources ${source})
    list(APPEND places ${name})
    file(GLOB translations CONFIGURE_DEPENDS ${folder}/*.lproj/${name})
    list(SORT translations)
    foreach(translation ${translations})
      get_filename_component(language_folder ${translation} DIRECTORY)
      get_filename_component(language_folder ${language_folder} NAME)
      list(APPEND sources ${translation})
      list(APPEND places ${language_folder}/${name})
    endforeach()
  endforeach()
  set(${sources_var} ${sources} PARENT_SCOPE)
  set(${places_var} ${places} PARENT_SCOPE)
endfunction()

# The copies inside <bundle>/Contents/Resources that delvetree_copy_resources makes.
function(delvetree_resource_copies copies_var bundle)
  delvetree_resource_places(sources places ${ARGN})
  set(copies)
  foreach(place ${places})
    list(APPEND copies ${bundle}/Contents/Resources/${place})
  endforeach()
  set(${copies_var} ${copies} PARENT_SCOPE)
endfunction()

function(delvetree_copy_resources target bundle)
  delvetree_resource_places(sources places ${ARGN})
  set(copies)
  foreach(source place IN ZIP_LISTS sources places)
    set(copy ${bundle}/Contents/Resources/${place})
    get_filename_component(folder ${copy} DIRECTORY)
    add_custom_command(OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
      DEPENDS ${source}
      VERBATIM)
    list(APPEND copies ${copy})
  endforeach()
  add_custom_target(${target}_resources DEPENDS ${copies})
  add_dependencies(${target} ${target}_resources)
endfunction()

# Installs the files given and their translations into <resources> (a Contents/Resources
# folder below the install prefix), each translation into its LANG.lproj folder.
function(delvetree_install_resources resources)
  delvetree_resource_places(sources places ${ARGN})
  foreach(source place IN ZIP_LISTS sources places)
    get_filename_component(folder ${place} DIRECTORY)
    if(folder)
      install(FILES ${source} DESTINATION "${resources}/${folder}")
    else()
      install(FILES ${source} DESTINATION "${resources}")
    endif()
  endforeach()
endfunction()
