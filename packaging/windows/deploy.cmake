# What the Windows program needs beside velmarin.exe, installed into the one program folder (so
# that the zip and the installer, both made by CPack from the install, carry the same files):
# the DLLs it and its plugins load, found by reading their import tables (so nothing it does not
# load is shipped), the windows platform plugin and the style plugin, Qt's own Polish texts, and
# a qt.conf that points Qt at this folder.
set(VELMARIN_QT_PREFIX "${QT6_INSTALL_PREFIX}")
if(NOT VELMARIN_QT_PREFIX)
  get_filename_component(VELMARIN_QT_PREFIX "${Qt6_DIR}/../../.." ABSOLUTE)
endif()
set(VELMARIN_QT_TRANSLATIONS "/usr/share/qt6/translations" CACHE PATH
    "Where qtbase_pl.qm comes from (Debian's qt6-translations-l10n: data, the same on every system)")
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE velmarin_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(VELMARIN_MINGW_GCC_DIR "${velmarin_libstdcxx}" DIRECTORY)
set(VELMARIN_MINGW_DLL_DIRS "${VELMARIN_MINGW_GCC_DIR}" /usr/x86_64-w64-mingw32/lib
                            /usr/x86_64-w64-mingw32/bin)

set(velmarin_platform_plugin "${VELMARIN_QT_PREFIX}/plugins/platforms/qwindows.dll")
set(velmarin_style_plugin "${VELMARIN_QT_PREFIX}/plugins/styles/qwindowsvistastyle.dll")
install(FILES "${velmarin_platform_plugin}" DESTINATION platforms)
install(FILES "${velmarin_style_plugin}" DESTINATION styles)
install(FILES "${VELMARIN_QT_TRANSLATIONS}/qtbase_pl.qm" DESTINATION translations)
install(FILES "${PROJECT_SOURCE_DIR}/packaging/windows/qt.conf" DESTINATION .)

install(CODE "
  execute_process(COMMAND \"${CMAKE_COMMAND}\"
    \"-DBINARIES=$<TARGET_FILE:velmarin>;${velmarin_platform_plugin};${velmarin_style_plugin}\"
    \"-DDLL_DIRS=${VELMARIN_QT_PREFIX}/bin;${VELMARIN_MINGW_DLL_DIRS}\"
    \"-DDESTINATION=\${CMAKE_INSTALL_PREFIX}\"
    -DOBJDUMP=x86_64-w64-mingw32-objdump -DSTRIP=x86_64-w64-mingw32-strip
    -P \"${CMAKE_CURRENT_LIST_DIR}/deploy_dlls.cmake\"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR \"copying the DLLs the program needs failed\")
  endif()
")
