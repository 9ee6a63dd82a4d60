# Delvetree's plug-in for Dolphin as a Debian package of its own, delvetree-dolphin, made by the
# same "cpack -G DEB" beside delvetree, so that installing Delvetree on another desktop brings in
# no KDE library. It depends on delvetree (the cmhost it runs) and, through dpkg-shlibdeps
# (cmake/PackageDepends.cmake adds what it reads to the Depends set here), on the Qt and KIO
# libraries it links. Included by Package.cmake before CPack, once delvetree's own settings are
# made; nothing changes when the plug-in is not built.
if(NOT TARGET delvetree_dolphin)
  return()
endif()
list(APPEND CPACK_COMPONENTS_ALL dolphin)

# A KDE user's package manager points at the plug-in from delvetree.
set(CPACK_DEBIAN_DOLPHIN_PACKAGE_NAME delvetree-dolphin)
set(CPACK_DEBIAN_DOLPHIN_FILE_NAME DEB-DEFAULT)
string(APPEND CPACK_DEBIAN_DELVETREE_PACKAGE_SUGGESTS ", ${CPACK_DEBIAN_DOLPHIN_PACKAGE_NAME}")

# What delvetree recommends and suggests is delvetree's alone.
set(dolphin_needs_version ${CPACK_PACKAGE_VERSION})
if(CPACK_DEBIAN_PACKAGE_RELEASE)
  string(APPEND dolphin_needs_version "-${CPACK_DEBIAN_PACKAGE_RELEASE}")
endif()
set(CPACK_DEBIAN_DOLPHIN_PACKAGE_DEPENDS "delvetree (= ${dolphin_needs_version})")
set(CPACK_DEBIAN_DOLPHIN_PACKAGE_RECOMMENDS "")
set(CPACK_DEBIAN_DOLPHIN_PACKAGE_SUGGESTS "")
set(CPACK_DEBIAN_DOLPHIN_PACKAGE_ENHANCES dolphin)
set(CPACK_DEBIAN_DOLPHIN_PACKAGE_SECTION kde)
set(CPACK_COMPONENT_DOLPHIN_DESCRIPTION "subfolder menus in Dolphin's context menu
Delvetree's entry in the context menu of one folder in Dolphin: the
folder's visible subfolders, three levels deep, as nested submenus, read
without holding Dolphin up; choosing one opens it. A KIO file-item-action
plug-in running cmhost from delvetree.")
