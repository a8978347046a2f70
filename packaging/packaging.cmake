# `cpack -G DEB` in a build folder makes a Debian package of what `cmake --install` installs.
# Its dependencies are worked out from the linked libraries by dpkg-shlibdeps (package dpkg-dev),
# so they name the Debian runtime packages of this release; the Qt platform plugins are not linked
# and are named here.
set(CPACK_PACKAGE_NAME velmarin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velmarin")
set(CPACK_PACKAGE_CONTACT "Velmarin maintainers <maintainers@velmarin.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Monitor, test and tune SMC3 motor-controller boards of motion simulators")
set(CPACK_PACKAGE_DESCRIPTION
    "Velmarin drives up to three Arduino boards running the SMC3 firmware at once: live\n\
telemetry, parameter read-back, guarded apply of edits, EEPROM save, test-signal generators,\n\
UDP pass-through of targets from motion software, INI profiles and logs. English and Polish.\n\
Includes velmarin-boardsim, which plays SMC3 boards on pseudo-terminals.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${VELMARIN_WEBSITE_URL}")
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows/cpack_windows.cmake)
  return()
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Qt's own dialog buttons in Polish; without it they stay English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
