# vantrel_install_pc(TEMPLATE) makes the .pc file TEMPLATE names (NAME.pc.in
# gives NAME.pc) and installs it in LIBDIR/pkgconfig. The template's first
# line is `prefix=@PC_PREFIX@`; its other @VARIABLES@ take their values from
# the caller's scope, as configure_file gives them.
#
# On the PC the prefix is found from where the file lies (${pcfiledir}), so an
# installed tree can move. In a cross build pkg-config (Debian's pkgconf) puts
# PKG_CONFIG_SYSROOT_DIR before every path of an -I, -L, -isystem or -idirafter
# flag and every variable that starts with "/", ${pcfiledir} included, unless
# the path starts with the sysroot already; ${pc_sysrootdir} is that sysroot
# in every file ("/" without one), and --define-prefix changes nothing of it.
# So there the prefix, written at install time, starts with the sysroot, climbs
# from it to the root with more ".." than any sysroot has folders (".." of the
# root is the root) and goes down PREFIX's absolute path: the same folders
# wherever the sysroot lies, or with none set.
#
# @PC_RPATH@ is the run-time path that a program linked with the flags gets:
# ${libdir} on the PC (and in the ARM test build, run here under qemu), where
# the installed tree is found where it was installed. The console variant
# gives none, since PREFIX is a folder of the build machine: a game names the
# folders of the console in its own RUNPATH.
set(VANTREL_PC_SYSROOT_DEPTH 64) # the deepest sysroot that a cross .pc file serves

function(vantrel_install_pc template)
  get_filename_component(name ${template} NAME_WLE)
  if(VANTREL_CONSOLE)
    set(PC_RPATH "")
  else()
    set(PC_RPATH " -Wl,-rpath,\${libdir}")
  endif()
  set(made ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set(dest ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  if(NOT CMAKE_CROSSCOMPILING)
    file(RELATIVE_PATH to_prefix "/root/${dest}" "/root")
    set(PC_PREFIX "\${pcfiledir}/${to_prefix}")
    configure_file(${template} ${made} @ONLY)
    install(FILES ${made} DESTINATION ${dest})
    return()
  endif()
  set(PC_PREFIX "@PC_PREFIX@") # filled in at install time
  configure_file(${template} ${made}.in @ONLY)
  string(REPEAT "/.." ${VANTREL_PC_SYSROOT_DEPTH} to_root)
  install(CODE "
    set(PC_PREFIX \"\\\${pc_sysrootdir}${to_root}\${CMAKE_INSTALL_PREFIX}\")
    configure_file(\"${made}.in\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dest}/${name}\" @ONLY)
    message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dest}/${name}\")")
endfunction()
