# Installs the HTML library alone into a scratch prefix and checks that the
# installed file, in lib/, exports the library's functions undecorated.
# -DINSTALL_SCRIPT=<build>/htmlconv/cmake_install.cmake -DPREFIX=<scratch>
# -DLIBRARY_NAME=<file name> -DEXPORTS=<name,name,...>
string(REPLACE "," ";" EXPORTS "${EXPORTS}")
file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -DCMAKE_INSTALL_PREFIX=${PREFIX} -P ${INSTALL_SCRIPT}
  RESULT_VARIABLE _rc OUTPUT_QUIET)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "installing the library failed: ${_rc}")
endif()
set(_installed "${PREFIX}/lib/${LIBRARY_NAME}")
if(NOT EXISTS "${_installed}")
  message(FATAL_ERROR "the library is not installed at ${_installed}")
endif()
execute_process(
  COMMAND nm -D --defined-only "${_installed}"
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _symbols)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${_installed}")
endif()
foreach(_name IN LISTS EXPORTS)
  if(NOT _symbols MATCHES "[0-9a-f]+ T ${_name}\n")
    message(FATAL_ERROR "${_installed} does not export ${_name}")
  endif()
endforeach()
message(STATUS "${_installed} exports ${EXPORTS}")
