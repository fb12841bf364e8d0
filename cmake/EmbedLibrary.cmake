# The embedding library: the same core as the launcher, as a DLL (launcher_embed.dll) or a
# shared object (liblauncher_embed.so) exporting only the entry points of
# include/launcher_embed.h, and the sample host that drives it (examples/embed_host.cpp).
# Both land in <build>/embed, so that the host finds the library beside it there and in a
# test's installation tree.
set(LAUNCHER_EMBED_DIR "${CMAKE_BINARY_DIR}/embed")

add_library(launcher_embed SHARED src/jvm/embedding_header_check.c)
target_include_directories(launcher_embed PUBLIC
  "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>")
# Every object of the core, not only those the check file would pull in.
target_link_libraries(launcher_embed PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,launcher_core>")
# jni.h for the public header, wherever the core finds it.
target_include_directories(launcher_embed PUBLIC
  $<TARGET_PROPERTY:launcher_core,INTERFACE_INCLUDE_DIRECTORIES>)
set_target_properties(launcher_embed PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY "${LAUNCHER_EMBED_DIR}"
  LIBRARY_OUTPUT_DIRECTORY "${LAUNCHER_EMBED_DIR}"
  ARCHIVE_OUTPUT_DIRECTORY "${LAUNCHER_EMBED_DIR}")
if(WIN32)
  set_target_properties(launcher_embed PROPERTIES PREFIX "")
  target_sources(launcher_embed PRIVATE src/jvm/embedding.def)
  # No runtime DLLs of the compiler beside it.
  target_link_options(launcher_embed PRIVATE -static -static-libgcc -static-libstdc++)
else()
  target_link_options(launcher_embed PRIVATE
    "-Wl,--version-script=${PROJECT_SOURCE_DIR}/src/jvm/embedding.map" -Wl,--no-undefined)
  set_property(TARGET launcher_embed APPEND PROPERTY LINK_DEPENDS
    "${PROJECT_SOURCE_DIR}/src/jvm/embedding.map")
endif()
install(TARGETS launcher_embed
  RUNTIME DESTINATION bin
  LIBRARY DESTINATION lib
  ARCHIVE DESTINATION lib)
install(FILES include/launcher_embed.h DESTINATION include)

add_executable(embed_host examples/embed_host.cpp)
target_link_libraries(embed_host PRIVATE launcher_embed)
launcher_executable_settings(embed_host)
set_target_properties(embed_host PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY "${LAUNCHER_EMBED_DIR}"
  BUILD_RPATH "$ORIGIN")
if(NOT WIN32)
  target_link_libraries(embed_host PRIVATE pthread)
endif()
