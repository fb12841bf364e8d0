# The kit as one archive, made by cpack from the install rules: a zip from the Windows build, a
# tar.gz from the Linux build, with the README and the user guide beside the programs.
install(FILES README.md DESTINATION .)
install(FILES docs/user-guide.md DESTINATION docs)

set(CPACK_PACKAGE_NAME launcher-kit)
set(CPACK_PACKAGE_VENDOR launcher)
set(CPACK_PACKAGE_VERSION 1.0.0)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x64)
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_SYSTEM_NAME linux-x86_64)
endif()
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
# Unpacks into one directory named after the archive.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
