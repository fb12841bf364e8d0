# How every executable of the project is linked on each platform.
function(launcher_executable_settings target)
  if(WIN32)
    # Static: no libstdc++/libgcc/winpthread DLL beside the exe. Console subsystem with a
    # WinMain entry; 1 MiB stack reserve, 4 KiB committed, for the thread that runs main.
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++ -mconsole
      -Xlinker --stack -Xlinker "0x100000,0x1000")
  endif()
endfunction()

launcher_executable_settings(launcher)
