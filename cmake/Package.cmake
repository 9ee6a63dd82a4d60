# The Debian package: "cpack -G DEB" in the build folder makes delvetree_VERSION_ARCH.deb, which
# installs the same layout under /usr. Its dependencies are read from the binaries by
# dpkg-shlibdeps (from dpkg-dev); the platform libraries are the package's own.
set(CPACK_PACKAGE_NAME delvetree)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Veldrin")
set(CPACK_PACKAGE_CONTACT "Delvetree developers <delvetree@veldrin.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "subfolder menus in the file manager's contextual menu")
set(CPACK_PACKAGE_DESCRIPTION "Delvetree adds one entry to the contextual menu of a folder: its
visible subfolders, three levels deep, as nested submenus; choosing one opens it.
The package holds the Delvetree contextual-menu plug-in for every user, cmhost (the host
that loads it and shows its menu, also inside Nautilus, Nemo and Thunar) and the Installer.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The plug-in finds the platform in its host; dpkg-shlibdeps, run in the package's staging
# folder, finds it in the package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS usr/${DELVETREE_INSTALL_LIBDIR})
# Debug information stays in the build folder.
set(CPACK_STRIP_FILES ON)
# xdg-open is the last way cmhost opens a folder.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_GENERATOR DEB)
include(cmake/DolphinPackage.cmake)
include(CPack)
