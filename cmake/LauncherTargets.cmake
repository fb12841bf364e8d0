# How every executable of the project is linked on each platform. WINDOWED marks a Windows
# program for the GUI subsystem: no console window opens when it starts.
function(launcher_executable_settings target)
  cmake_parse_arguments(PARSE_ARGV 1 _exe "WINDOWED" "" "")
  if(WIN32)
    if(_exe_WINDOWED)
      set(_subsystem -mwindows)
    else()
      set(_subsystem -mconsole)
    endif()
    # Static: no libstdc++/libgcc/winpthread DLL beside the exe. WinMain entry; 1 MiB stack
    # reserve, 4 KiB committed, for the thread that runs main.
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++ ${_subsystem}
      -Xlinker --stack -Xlinker "0x100000,0x1000" -Wl,--gc-sections)
  endif()
endfunction()

launcher_executable_settings(launcher)
if(NOT WIN32)
  # The JVM library's exit, _exit and abort come to the launcher's own (platform/posix/
  # process_end.cpp), so that the JVM needs no hook options.
  target_link_options(launcher PRIVATE
    "LINKER:--export-dynamic-symbol=exit,--export-dynamic-symbol=_exit,--export-dynamic-symbol=abort")
endif()

if(WIN32)
  enable_language(RC)
  set_source_files_properties(src/platform/win32/launcher.rc PROPERTIES
    OBJECT_DEPENDS "${PROJECT_SOURCE_DIR}/src/platform/win32/launcher.manifest")
  # The windowed twin: the same entry and core as launcher.exe, for the GUI subsystem. Both
  # carry the application manifest.
  add_executable(launcherw src/platform/win32/entry.cpp)
  target_link_libraries(launcherw PRIVATE launcher_core)
  launcher_executable_settings(launcherw WINDOWED)
  install(TARGETS launcherw RUNTIME DESTINATION bin)
  foreach(_exe launcher launcherw)
    target_sources(${_exe} PRIVATE src/platform/win32/launcher.rc
      src/platform/win32/library_errors.cpp)
    # windres looks for the manifest on the include path.
    target_include_directories(${_exe} PRIVATE src/platform/win32)
  endforeach()
endif()
