# Installs the build into a scratch prefix and checks the kiosk layout:
# programs and fonts in one folder, launchers, the systemd user unit, and a
# launcher that runs with an application folder in the user's data folder.
#   cmake -DBUILD_DIR=... -DWORK=... -P check_install.cmake
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK}/prefix
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${err}")
endif()

set(prefix ${WORK}/prefix)
foreach(program IN ITEMS lib/tavelune-kiosk/tavelune-kiosk lib/tavelune-kiosk/tavelune-tool
        lib/tavelune-kiosk/tavelune-admin-sim bin/tavelune-kiosk bin/tavelune-tool)
  if(NOT EXISTS ${prefix}/${program} OR IS_DIRECTORY ${prefix}/${program})
    message(FATAL_ERROR "missing ${program}")
  endif()
  execute_process(COMMAND test -x ${prefix}/${program} RESULT_VARIABLE not_executable)
  if(not_executable)
    message(FATAL_ERROR "${program} is not executable")
  endif()
endforeach()
# The kiosk the tests steer is no part of an install, and the installed kiosk
# answers to no driver.
file(GLOB_RECURSE driven ${prefix}/*tavelune-kiosk-under-test*)
if(driven)
  message(FATAL_ERROR "installed a kiosk built for the tests: ${driven}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DBINARY=${prefix}/lib/tavelune-kiosk/tavelune-kiosk
  -P ${CMAKE_CURRENT_LIST_DIR}/../support/check_no_test_channel.cmake RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${err}")
endif()
file(GLOB built_fonts ${BUILD_DIR}/fonts/*.ttf)
if(built_fonts)
  file(GLOB installed_fonts ${prefix}/lib/tavelune-kiosk/fonts/*.ttf)
  list(LENGTH built_fonts want)
  list(LENGTH installed_fonts got)
  if(NOT want EQUAL got)
    message(FATAL_ERROR "fonts: ${got} installed, ${want} built")
  endif()
endif()

set(unit ${prefix}/lib/systemd/user/tavelune-kiosk.service)
if(NOT EXISTS ${unit})
  message(FATAL_ERROR "missing lib/systemd/user/tavelune-kiosk.service")
endif()
file(READ ${unit} text)
foreach(line IN ITEMS "ExecStart=/" "Restart=always" "StandardOutput=null" "WantedBy=graphical-session.target")
  string(FIND "${text}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the unit lacks ${line}")
  endif()
endforeach()
string(FIND "${text}" "KIOSK_WINDOWED=1" windowed)
if(NOT windowed LESS 0)
  message(FATAL_ERROR "the unit starts a window, not full screen")
endif()

# The launcher finds its program from any prefix and gives it a writable
# application folder under the user's home.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=TAVELUNE_APP_DIR --unset=XDG_DATA_HOME HOME=${WORK}/home
  ${prefix}/bin/tavelune-tool --version RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^tavelune-tool ")
  message(FATAL_ERROR "the tool's launcher failed (${rc}): ${out}${err}")
endif()
if(NOT IS_DIRECTORY ${WORK}/home/.local/share/tavelune-kiosk)
  message(FATAL_ERROR "the launcher did not make the application folder in the user's data folder")
endif()
file(REMOVE_RECURSE ${WORK})
