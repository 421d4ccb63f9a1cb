# prepare.cmake - lays out the copy of SDL 1.2.15 that the system's SDL is
# built from: SDL's include/ and src/ from Debian's source package, our
# SDL_config.h, and the edits listed in edits/*.cmake, each checked.
#
# Run at build time as: cmake -DSDL_SOURCE=... -DSDL_COPY=... -DSDL_CONFIG=...
#   -DEDITS_DIR=... -P prepare.cmake
# A file is written only when its content changes, so an unchanged SDL is not
# compiled again.

cmake_minimum_required(VERSION 3.21)

foreach(var SDL_SOURCE SDL_COPY SDL_CONFIG EDITS_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "prepare.cmake: ${var} is not set")
  endif()
endforeach()

# Stops the build with the reason, unwrapped.
function(edit_failed reason)
  message(NOTICE "SDL edit: ${reason}")
  message(FATAL_ERROR "an edit of SDL's files does not apply")
endfunction()

# Edits, by file: sdl_edit(FILE FIND text REPLACE text) records one; each FIND
# text must occur exactly once in SDL's original (or already edited) file.
set(edited_files)
function(sdl_edit file)
  cmake_parse_arguments(PARSE_ARGV 1 E "" "FIND;REPLACE" "")
  if(NOT DEFINED E_REPLACE AND "REPLACE" IN_LIST ARGN)
    set(E_REPLACE "") # an edit that deletes the text
  endif()
  if(NOT DEFINED E_FIND OR NOT DEFINED E_REPLACE OR E_UNPARSED_ARGUMENTS)
    edit_failed("${CURRENT_EDIT}: sdl_edit(${file} FIND text REPLACE text) expected")
  endif()
  set(n ${EDIT_COUNT_${file}})
  if(NOT n)
    set(n 0)
    set(edited_files ${edited_files} ${file} PARENT_SCOPE)
  endif()
  set(EDIT_FIND_${file}_${n} "${E_FIND}" PARENT_SCOPE)
  set(EDIT_REPLACE_${file}_${n} "${E_REPLACE}" PARENT_SCOPE)
  set(EDIT_FROM_${file}_${n} "${CURRENT_EDIT}" PARENT_SCOPE)
  math(EXPR n "${n} + 1")
  set(EDIT_COUNT_${file} ${n} PARENT_SCOPE)
endfunction()

file(GLOB edit_scripts ${EDITS_DIR}/*.cmake)
list(SORT edit_scripts)
foreach(script ${edit_scripts})
  set(CURRENT_EDIT ${script})
  include(${script})
endforeach()

# The edited texts, all checked before anything is copied.
foreach(rel ${edited_files})
  if(NOT EXISTS ${SDL_SOURCE}/${rel})
    edit_failed("${rel} is not in ${SDL_SOURCE}")
  endif()
  file(READ ${SDL_SOURCE}/${rel} text)
  math(EXPR last "${EDIT_COUNT_${rel}} - 1")
  foreach(i RANGE ${last})
    set(find "${EDIT_FIND_${rel}_${i}}")
    string(FIND "${text}" "${find}" first)
    string(FIND "${text}" "${find}" again REVERSE)
    if(first EQUAL -1)
      edit_failed("${EDIT_FROM_${rel}_${i}}: the expected text is not in ${rel}:\n${find}")
    endif()
    if(NOT first EQUAL again)
      edit_failed("${EDIT_FROM_${rel}_${i}}: the expected text occurs more than once in ${rel}:\n${find}")
    endif()
    string(REPLACE "${find}" "${EDIT_REPLACE_${rel}_${i}}" text "${text}")
  endforeach()
  set(EDITED_${rel} "${text}")
endforeach()

# Writes `content` to `path` unless the file already holds exactly that.
function(write_if_changed path content)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${path} "${content}")
endfunction()

# Plain copies of everything that is not edited.
file(GLOB_RECURSE sources RELATIVE ${SDL_SOURCE} ${SDL_SOURCE}/include/* ${SDL_SOURCE}/src/*)
set(dirs)
foreach(rel ${sources})
  get_filename_component(dir ${rel} DIRECTORY)
  list(APPEND dirs ${SDL_COPY}/${dir})
endforeach()
list(REMOVE_DUPLICATES dirs)
file(MAKE_DIRECTORY ${dirs})
foreach(rel ${sources})
  if(rel STREQUAL "include/SDL_config.h" OR rel IN_LIST edited_files)
    continue()
  endif()
  file(COPY_FILE ${SDL_SOURCE}/${rel} ${SDL_COPY}/${rel} ONLY_IF_DIFFERENT)
endforeach()
file(COPY_FILE ${SDL_CONFIG} ${SDL_COPY}/include/SDL_config.h ONLY_IF_DIFFERENT)

foreach(rel ${edited_files})
  write_if_changed(${SDL_COPY}/${rel} "${EDITED_${rel}}")
endforeach()
