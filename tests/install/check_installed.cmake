# Installs the build in BUILD_DIR into a prefix under WORK_DIR, checks the layout, moves the
# prefix (a relocated install must keep working), and runs the installed program's self-check.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/run)

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()

set(expected
  bin/velmarin
  bin/velmarin-boardsim
  share/velmarin/logo_36.png
  share/velmarin/logo.png
  share/velmarin/SMC3Velmarin_v1.3.5.zip
  share/applications/velmarin.desktop
  share/icons/hicolor/128x128/apps/velmarin.png
  share/icons/hicolor/36x36/apps/velmarin.png)
foreach(path ${expected})
  if(NOT EXISTS ${WORK_DIR}/prefix/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(STRINGS ${WORK_DIR}/prefix/share/applications/velmarin.desktop exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=velmarin")
  message(FATAL_ERROR "the desktop entry starts '${exec}', not the installed program")
endif()

file(RENAME ${WORK_DIR}/prefix ${WORK_DIR}/moved)
execute_process(COMMAND ${WORK_DIR}/moved/bin/velmarin --check-install
                WORKING_DIRECTORY ${WORK_DIR}/run
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "installed program says:\n${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed program's check failed (${rc}):\n${out}\n${err}")
endif()
foreach(line
    "data folder: ${WORK_DIR}/moved/share/velmarin"
    "logo: shown"
    "firmware archive: ${WORK_DIR}/moved/share/velmarin/SMC3Velmarin_v1.3.5.zip"
    "firmware window: Source: "
    "help texts: 8 of 8")
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing from the installed program's report: ${line}")
  endif()
endforeach()
