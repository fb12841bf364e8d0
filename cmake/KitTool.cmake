# launcher-kit: lays out installations and brands the Windows launcher. Not part of the core;
# it reuses the core's BMP decoder, environment-file reader and jar manifest reader.

# The manifest launcher.exe is built with, for executables that lack one.
set(_manifest "${CMAKE_SOURCE_DIR}/src/platform/win32/launcher.manifest")
file(READ "${_manifest}" LAUNCHER_MANIFEST_TEXT)
set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_manifest}")
configure_file(src/kit/kit_manifest.cpp.in "${CMAKE_BINARY_DIR}/kit/kit_manifest.cpp" @ONLY)

# Everything but main in a library, which the brand fuzz target links too.
file(GLOB LAUNCHER_KIT_SOURCES CONFIGURE_DEPENDS src/kit/*.cpp)
list(FILTER LAUNCHER_KIT_SOURCES EXCLUDE REGEX "/kit_main\\.cpp$")
add_library(launcher_kit_lib STATIC ${LAUNCHER_KIT_SOURCES} "${CMAKE_BINARY_DIR}/kit/kit_manifest.cpp")
target_link_libraries(launcher_kit_lib PUBLIC launcher_core ZLIB::ZLIB)
add_executable(launcher-kit src/kit/kit_main.cpp)
target_link_libraries(launcher-kit PRIVATE launcher_kit_lib)
launcher_executable_settings(launcher-kit)
install(TARGETS launcher-kit RUNTIME DESTINATION bin)
