# Delvetree's plug-in for Dolphin as a Debian package of its own, delvetree-dolphin, made by the
# same "cpack -G DEB" beside delvetree, so that installing Delvetree on another desktop brings in
# no KDE library. It depends on delvetree (the cmhost it runs) and, through dpkg-shlibdeps, on
# the Qt and KIO libraries it links. Included by Package.cmake before CPack, once the package's
# own settings are made; nothing changes when the plug-in is not built.
if(NOT TARGET delvetree_dolphin)
  return()
endif()
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified dolphin)

# delvetree: everything installed without a component. Packaged by component, CPack takes a
# package's description from its component's variable (and puts the summary line in front).
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME ${CPACK_PACKAGE_NAME})
if(CPACK_DEBIAN_PACKAGE_DESCRIPTION)
  set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
else()
  set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
endif()
# A KDE user's package manager points at the plug-in from delvetree.
set(CPACK_DEBIAN_DOLPHIN_PACKAGE_NAME ${CPACK_PACKAGE_NAME}-dolphin)
if(CPACK_DEBIAN_PACKAGE_SUGGESTS)
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_SUGGESTS "${CPACK_DEBIAN_PACKAGE_SUGGESTS}, ${CPACK_DEBIAN_DOLPHIN_PACKAGE_NAME}")
else()
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_SUGGESTS ${CPACK_DEBIAN_DOLPHIN_PACKAGE_NAME})
endif()

# delvetree-dolphin: the package-wide fields apply to every component unless it sets its own;
# what delvetree recommends and suggests is delvetree's.
set(dolphin_needs_version ${CPACK_PACKAGE_VERSION})
if(CPACK_DEBIAN_PACKAGE_RELEASE)
  string(APPEND dolphin_needs_version "-${CPACK_DEBIAN_PACKAGE_RELEASE}")
endif()
set(CPACK_DEBIAN_DOLPHIN_PACKAGE_DEPENDS "${CPACK_PACKAGE_NAME} (= ${dolphin_needs_version})")
set(CPACK_DEBIAN_DOLPHIN_PACKAGE_RECOMMENDS "")
set(CPACK_DEBIAN_DOLPHIN_PACKAGE_SUGGESTS "")
set(CPACK_DEBIAN_DOLPHIN_PACKAGE_ENHANCES dolphin)
set(CPACK_DEBIAN_DOLPHIN_PACKAGE_SECTION kde)
set(CPACK_DEBIAN_DOLPHIN_DESCRIPTION "Delvetree's entry in the context menu of one folder in Dolphin: the
folder's visible subfolders, three levels deep, as nested submenus, read
without holding Dolphin up; choosing one opens it. A KIO file-item-action
plug-in running cmhost from delvetree.")
