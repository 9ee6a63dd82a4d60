# The Debian packages: "cpack -G DEB" in the build folder makes one package per packaged install
# component, each delvetree*_VERSION_ARCH.deb with the same layout as a prefix install, under
# /usr. Today that is the component "delvetree" (everything whose install rule names no other
# component); a further package is a component of its own added to DELVETREE_PACKAGES with its
# CPACK_DEBIAN_<COMPONENT>_... settings. Install rules of the component "prefix" (the removal of
# a prefix install) are never packaged: dpkg removes a package.
#
# Dependencies are read from the binaries by dpkg-shlibdeps (from dpkg-dev) in
# cmake/PackageDepends.cmake, since CPack's own reading would also add ldconfig calls for the
# platform libraries, which are private to Delvetree and not in the loader's cache.

# The licence and the changelog as Debian keeps them: a machine-readable copyright file and the
# changelog compressed.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX REPLACE "^MIT License\n\nCopyright \\(c\\) [^\n]*\n\n" "" license "${license}")
string(REGEX REPLACE "\n$" "" license "${license}")
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " license " ${license}")
set(DELVETREE_COPYRIGHT ${CMAKE_BINARY_DIR}/package/copyright)
file(WRITE ${DELVETREE_COPYRIGHT}
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: Delvetree\n"
  "Upstream-Contact: Delvetree developers <delvetree@veldrin.invalid>\n"
  "\n"
  "Files: *\n"
  "Copyright: 2027 The Delvetree developers\n"
  "License: Expat\n"
  "${license}\n")
find_program(GZIP_PROGRAM gzip REQUIRED)
set(DELVETREE_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/package/changelog.gz)
add_custom_command(OUTPUT ${DELVETREE_CHANGELOG_GZ}
  COMMAND ${GZIP_PROGRAM} -9 -n -c ${PROJECT_SOURCE_DIR}/CHANGELOG > ${DELVETREE_CHANGELOG_GZ}
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG)
add_custom_target(delvetree_changelog ALL DEPENDS ${DELVETREE_CHANGELOG_GZ})
install(FILES ${DELVETREE_COPYRIGHT} ${DELVETREE_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/delvetree)

set(DELVETREE_PACKAGES delvetree)
set(CPACK_PACKAGE_NAME delvetree)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Veldrin")
set(CPACK_PACKAGE_CONTACT "Delvetree developers <delvetree@veldrin.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${DELVETREE_PACKAGES})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Debug information stays in the build folder.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageDepends.cmake)
# The platform libraries, which dpkg-shlibdeps finds in the package's staging folder (CPack
# passes only CPACK_ variables on to the package's configuration).
set(CPACK_DELVETREE_PRIVATE_DIRS usr/${DELVETREE_INSTALL_LIBDIR})

# delvetree: the plug-in, cmhost, the Installer and the file managers' extensions. Description
# lines stay within 80 columns.
set(CPACK_DEBIAN_DELVETREE_PACKAGE_NAME delvetree)
set(CPACK_DEBIAN_DELVETREE_FILE_NAME DEB-DEFAULT)
set(CPACK_COMPONENT_DELVETREE_DESCRIPTION "subfolder menus in the file manager's contextual menu
Delvetree adds one entry to the contextual menu of a folder: its visible
subfolders, three levels deep, as nested submenus; choosing one opens it.
.
The package holds the Delvetree contextual-menu plug-in for every user,
cmhost (the host that loads it and shows its menu, on a terminal, on the
desktop and inside Nautilus, Nemo, Caja and Thunar) and the Installer.
The file managers show the menu natively through their Python bindings.")
# xdg-open is the last way cmhost opens a folder; the bindings give the file managers the
# native menu (without one, cmhost integrate puts in an action instead).
set(CPACK_DEBIAN_DELVETREE_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_DELVETREE_PACKAGE_SUGGESTS "python3-nautilus, nemo-python, python3-caja, thunarx-python")

include(cmake/DolphinPackage.cmake)
include(CPack)
