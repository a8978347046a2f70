# `cpack` in the Windows build folder: a zip of the program folder (unpack anywhere and run
# velmarin.exe) and an NSIS installer of the same files, with a Start-menu entry, the icon and an
# uninstaller. The installer asks for administrator rights and installs for all users.
# The program writes its logs below its working directory, and Program Files is not writable for
# a user: the Start-menu entry starts it in Public Documents\Velmarin instead.
set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_FILE_NAME "Velmarin-${CPACK_PACKAGE_VERSION}-win64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Velmarin")
set(CPACK_STRIP_FILES ON)

set(CPACK_NSIS_PACKAGE_NAME "Velmarin")
set(CPACK_NSIS_DISPLAY_NAME "Velmarin ${CPACK_PACKAGE_VERSION}")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY ".")
set(CPACK_NSIS_INSTALLED_ICON_NAME "velmarin.exe")
set(CPACK_NSIS_MUI_ICON "${CMAKE_CURRENT_LIST_DIR}/velmarin.ico")
set(CPACK_NSIS_MUI_UNIICON "${CMAKE_CURRENT_LIST_DIR}/velmarin.ico")
set(CPACK_NSIS_URL_INFO_ABOUT "${VELMARIN_WEBSITE_URL}")
set(CPACK_NSIS_CONTACT "${CPACK_PACKAGE_CONTACT}")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# NSIS text: single quotes, and backslashes escaped twice (here and in the generated CPack
# configuration). The logs folder stays when Velmarin is uninstalled: it holds the user's records.
set(CPACK_NSIS_CREATE_ICONS_EXTRA "
  CreateDirectory '$DOCUMENTS\\\\Velmarin'
  SetOutPath '$DOCUMENTS\\\\Velmarin'
  CreateShortCut '$SMPROGRAMS\\\\$STARTMENU_FOLDER\\\\Velmarin.lnk' '$INSTDIR\\\\velmarin.exe' '' '$INSTDIR\\\\velmarin.exe' 0
  SetOutPath '$INSTDIR'
")
set(CPACK_NSIS_DELETE_ICONS_EXTRA "
  Delete '$SMPROGRAMS\\\\$MUI_TEMP\\\\Velmarin.lnk'
")
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
# A 64-bit installer for a 64-bit program (NSIS makes 32-bit ones unless told).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
include(CPack)
