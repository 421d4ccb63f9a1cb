# abi_check.cmake - every function and variable that Debian's libSDL-1.2.so.0
# exports is exported by the system's SDL too, so a program and the companion
# libraries built against Debian's SDL load on it.
#   cmake -DDEBIAN_SDL=... -DSYSTEM_SDL=... -P abi_check.cmake
# Debian's X11_KeyToUnicode belongs to its X11 video driver, which the
# console's SDL does not have.
cmake_minimum_required(VERSION 3.21)

set(NOT_ON_THE_CONSOLE X11_KeyToUnicode)

function(exported_names library out)
  execute_process(COMMAND nm -D --defined-only ${library}
    OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "nm could not read ${library}")
  endif()
  string(REGEX MATCHALL "[0-9a-f]+ [BDGRTVW] [A-Za-z_][A-Za-z0-9_]*" entries "${listing}")
  set(names)
  foreach(entry ${entries})
    string(REGEX REPLACE "^[0-9a-f]+ . " "" name "${entry}")
    list(APPEND names ${name})
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

exported_names(${DEBIAN_SDL} debian)
exported_names(${SYSTEM_SDL} ours)
list(LENGTH debian count)
if(count LESS 150)
  message(FATAL_ERROR "only ${count} symbols found in ${DEBIAN_SDL}")
endif()
set(missing)
foreach(name ${debian})
  if(NOT name IN_LIST ours AND NOT name IN_LIST NOT_ON_THE_CONSOLE AND NOT name MATCHES "^_")
    list(APPEND missing ${name})
  endif()
endforeach()
if(missing)
  string(REPLACE ";" " " missing "${missing}")
  message(FATAL_ERROR "missing from the system's SDL: ${missing}")
endif()
message(STATUS "each of the ${count} symbols of Debian's SDL is exported, but for its X11 driver's")
