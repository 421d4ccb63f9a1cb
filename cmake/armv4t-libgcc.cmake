# ARMv4T division, floating-point and bit-count helpers for every program and
# library of an ARM build (the console variant and the ARM test build alike),
# and for a game built against the installed tree: the archive is installed
# beside the library, and vantrel.pc names it.
#
# Debian's armel libgcc (libgcc.a, and libgcc_s.so.1 at run time) is built for
# ARMv5TE: its division, floating-point and bit-count helpers use clz, which
# the console's ARM920T lacks. The libgcc of Debian's gcc-arm-none-eabi, whose
# default multilib is -march=armv4t -marm -mfloat-abi=soft, holds the same
# helpers as ARMv4T code. Those members alone are copied into an archive of our
# own, which every link takes after its own libraries and ahead of Debian's
# libgcc and libgcc_s; the archive's symbols stay hidden in what links them
# (--exclude-libs), so nothing exports them. That libgcc is built for bare
# metal (its unwinder finds the unwind tables by linker symbols, not through
# the C library), so unwinding and everything else a program needs from libgcc
# stay Debian's, the Linux atomics that __sync and __atomic calls reach among
# them (that libgcc has none). The archive holds Debian's own division-by-zero
# handler too (__aeabi_idiv0 and __aeabi_ldiv0 raise SIGFPE; the bare-metal
# ones return), so that the helpers need nothing of libgcc_s.
#
# The copies get the .note.GNU-stack section that bare-metal objects lack
# (the helpers need no executable stack), and lose their .ARM.attributes: the
# C members are tagged with the bare-metal ABI's short enums, which the linker
# warns about, but no enum crosses or lies behind these helpers' interfaces
# (integers, floating-point and complex values only). Every link also asks for
# a non-executable stack outright.
if(NOT CMAKE_CROSSCOMPILING OR NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "arm")
  return()
endif()

find_program(VANTREL_ARMV4T_GCC arm-none-eabi-gcc)
find_program(VANTREL_ARMV4T_AR arm-none-eabi-ar)
find_program(VANTREL_ARMV4T_OBJCOPY arm-none-eabi-objcopy)
if(NOT VANTREL_ARMV4T_GCC OR NOT VANTREL_ARMV4T_AR OR NOT VANTREL_ARMV4T_OBJCOPY)
  message(FATAL_ERROR "arm-none-eabi-gcc not found (Debian's gcc-arm-none-eabi): run tools/setup")
endif()
execute_process(
  COMMAND ${VANTREL_ARMV4T_GCC} -march=armv4t -marm -mfloat-abi=soft -print-libgcc-file-name
  OUTPUT_VARIABLE armv4t_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

set(armv4t_members
  # 32- and 64-bit division and remainder, and the leading-zero counts they use
  _udivsi3 _divsi3 _umodsi3 _modsi3 _aeabi_uldivmod _aeabi_ldivmod
  _udivdi3 _divdi3 _umoddi3 _moddi3 _udivmoddi4 _divmoddi4 _clzsi2 _clzdi2
  # single and double precision: arithmetic, comparisons and conversions
  _arm_addsubsf3 _arm_muldivsf3 _arm_negsf2 _arm_cmpsf2 _arm_unordsf2 _arm_fixsfsi _arm_fixunssfsi
  _arm_addsubdf3 _arm_muldivdf3 _arm_negdf2 _arm_cmpdf2 _arm_unorddf2 _arm_fixdfsi _arm_fixunsdfsi
  _arm_truncdfsf2 _fixsfdi _fixunssfdi _fixdfdi _fixunsdfdi
  # powers, complex multiply and divide, half precision
  _powisf2 _powidf2 _mulsc3 _muldc3 _divsc3 _divdc3 fp16
  # bit counts (__builtin_ctz, ffs, clrsb, popcount, parity and their 64-bit forms)
  _ctzsi2 _ctzdi2 _ffssi2 _ffsdi2 _clrsbsi2 _clrsbdi2 _popcountsi2 _popcountdi2 _paritysi2 _paritydi2)

set(armv4t_dir ${CMAKE_BINARY_DIR}/armv4t-libgcc)
set(work ${armv4t_dir}/members)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
list(TRANSFORM armv4t_members APPEND .o OUTPUT_VARIABLE objects)
execute_process(COMMAND ${VANTREL_ARMV4T_AR} x ${armv4t_libgcc} ${objects}
  WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
foreach(object ${objects})
  if(NOT EXISTS ${work}/${object})
    message(FATAL_ERROR "${armv4t_libgcc} has no ${object}")
  endif()
  execute_process(
    COMMAND ${VANTREL_ARMV4T_OBJCOPY} --add-section .note.GNU-stack=/dev/null
            --set-section-flags .note.GNU-stack=readonly --remove-section .ARM.attributes ${object}
    WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# Debian's division-by-zero handler, as it is.
separate_arguments(cc UNIX_COMMAND "${CMAKE_C_COMPILER} ${CMAKE_C_FLAGS}")
execute_process(COMMAND ${cc} -print-libgcc-file-name
  OUTPUT_VARIABLE debian_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_AR} x ${debian_libgcc} _dvmd_lnx.o
  WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
if(NOT EXISTS ${work}/_dvmd_lnx.o)
  message(FATAL_ERROR "${debian_libgcc} has no _dvmd_lnx.o")
endif()
list(APPEND objects _dvmd_lnx.o)
# Made anew at every configure, replaced only when it differs, so that nothing
# relinks for nothing.
execute_process(COMMAND ${VANTREL_ARMV4T_AR} rcsD ${armv4t_dir}/new.a ${objects}
  WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
set(VANTREL_ARMV4T_HELPERS ${armv4t_dir}/libvantrel-armv4t-helpers.a)
file(COPY_FILE ${armv4t_dir}/new.a ${VANTREL_ARMV4T_HELPERS} ONLY_IF_DIFFERENT)
file(REMOVE_RECURSE ${work} ${armv4t_dir}/new.a)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${armv4t_libgcc} ${debian_libgcc})

# After every target's own libraries, before the compiler's implicit ones.
foreach(lang C CXX)
  string(APPEND CMAKE_${lang}_STANDARD_LIBRARIES
    " ${VANTREL_ARMV4T_HELPERS} -Wl,--exclude-libs,libvantrel-armv4t-helpers.a")
endforeach()
add_link_options(LINKER:-z,noexecstack)

# A link is made again when the archive changes (a new gcc-arm-none-eabi):
# every program and library of the tree depends on it.
function(vantrel_armv4t_link_depends dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${VANTREL_ARMV4T_HELPERS})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    vantrel_armv4t_link_depends(${subdir})
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vantrel_armv4t_link_depends ${CMAKE_SOURCE_DIR})
