# Toolchain file for the console's CPU: Debian's arm-linux-gnueabi cross
# compiler (armel, soft-float EABI) with the ARM920T's flags, the armel sysroot
# that tools/setup makes in the cache, pkg-config looking in that sysroot
# alone, and qemu-arm to run what a test or a build step runs.
#
#   cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi.cmake
#
# With -DVANTREL_CONSOLE=ON the same compiler builds the console variant.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
set(CMAKE_C_FLAGS_INIT "-mcpu=arm920t -marm -mfloat-abi=soft")
set(CMAKE_CXX_FLAGS_INIT "-mcpu=arm920t -marm -mfloat-abi=soft")

# The sysroot: tools/setup makes it in the same cache as SDL's source.
if(NOT VANTREL_ARMEL_SYSROOT)
  if(DEFINED ENV{VANTREL_CACHE} AND NOT "$ENV{VANTREL_CACHE}" STREQUAL "")
    set(_vantrel_cache $ENV{VANTREL_CACHE})
  elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(_vantrel_cache $ENV{XDG_CACHE_HOME}/vantrel)
  else()
    set(_vantrel_cache $ENV{HOME}/.cache/vantrel)
  endif()
  set(VANTREL_ARMEL_SYSROOT ${_vantrel_cache}/armel/sysroot)
endif()
set(VANTREL_ARMEL_SYSROOT ${VANTREL_ARMEL_SYSROOT} CACHE PATH
  "Debian's armel packages unpacked (tools/setup makes it)")
if(NOT EXISTS ${VANTREL_ARMEL_SYSROOT}/usr/include/SDL/SDL.h)
  message(FATAL_ERROR "armel sysroot not found in ${VANTREL_ARMEL_SYSROOT}: run tools/setup")
endif()
set(CMAKE_SYSROOT ${VANTREL_ARMEL_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the sysroot's .pc files, never the host's, and puts the
# sysroot before the paths they give.
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_LIBDIR}
  "${CMAKE_SYSROOT}/usr/lib/arm-linux-gnueabi/pkgconfig:${CMAKE_SYSROOT}/usr/lib/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${CMAKE_SYSROOT})

# ARM programs run under qemu-arm, never straight on the host's loader, on
# qemu's ARM946: an ARMv5TE of the ARM9 family without a floating-point unit,
# as the console has none (qemu's ARM926 reports VFP, and the C library then
# takes its VFP paths). ARMv5TE is the oldest CPU that Debian's armel loader
# and C library run on: they use clz.
find_program(VANTREL_QEMU_ARM qemu-arm)
if(NOT VANTREL_QEMU_ARM)
  message(FATAL_ERROR "qemu-arm not found (Debian's qemu-user): run tools/setup")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${VANTREL_QEMU_ARM} -cpu arm946 -L ${CMAKE_SYSROOT})
