# Whether Delvetree's plug-in for Dolphin (tools/dolphin) is built, and where it installs; included
# by the top level before the install destinations are listed. It is built when Qt 5, KIO 5 and
# extra-cmake-modules are installed, and never with the sanitizers: Dolphin, as the distribution
# builds it, cannot load an instrumented plug-in without the sanitizer runtime preloaded.
# Sets DELVETREE_DOLPHIN (whether) and DELVETREE_DOLPHIN_PLUGINDIR (relative to the prefix).
set(DELVETREE_DOLPHIN OFF)
if(DELVETREE_SANITIZE OR DELVETREE_FUZZ)
  return()
endif()
find_package(ECM QUIET NO_MODULE)
find_package(Qt5 5.15 QUIET COMPONENTS Core Concurrent Widgets)
find_package(KF5KIO QUIET)
if(NOT ECM_FOUND OR NOT Qt5_FOUND OR NOT KF5KIO_FOUND)
  message(STATUS "Dolphin plug-in: left out (needs qtbase5-dev, libkf5kio-dev, extra-cmake-modules)")
  return()
endif()

# Qt's plug-in folder below its prefix (lib/x86_64-linux-gnu/qt5/plugins on Debian), where the
# plug-in goes below ours, so that an install into /usr is where Dolphin looks.
if(NOT DEFINED DELVETREE_INSTALL_QTPLUGINDIR)
  set(qt_plugins "${CMAKE_INSTALL_LIBDIR}/qt5/plugins")
  get_target_property(qmake Qt5::qmake IMPORTED_LOCATION)
  if(qmake)
    execute_process(COMMAND ${qmake} -query QT_INSTALL_PREFIX OUTPUT_VARIABLE qt_prefix
                    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE prefix_failed)
    execute_process(COMMAND ${qmake} -query QT_INSTALL_PLUGINS OUTPUT_VARIABLE qt_plugin_path
                    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE plugins_failed)
    if(NOT prefix_failed AND NOT plugins_failed)
      file(RELATIVE_PATH qt_plugins "${qt_prefix}" "${qt_plugin_path}")
    endif()
  endif()
  set(DELVETREE_INSTALL_QTPLUGINDIR "${qt_plugins}" CACHE STRING "Qt's plug-in folder, relative to the prefix")
endif()
set(DELVETREE_DOLPHIN ON)
set(DELVETREE_DOLPHIN_PLUGINDIR "${DELVETREE_INSTALL_QTPLUGINDIR}/kf5/kfileitemaction")
