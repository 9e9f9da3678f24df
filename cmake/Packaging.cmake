# The Debian package (cpack -G DEB in the build folder): florvane-tool in
# /usr/bin, the player that 'florvane-tool pack' copies in /usr/lib/florvane/
# where the tool looks for it, the manual page and the licence. The package's
# dependencies come from the binaries (dpkg-shlibdeps), plus patchelf, which
# 'pack --portable' runs.

install(TARGETS florvane-tool RUNTIME DESTINATION bin)
install(TARGETS florvane RUNTIME DESTINATION lib/florvane)

# Debian keeps manual pages compressed.
set(_man_page ${CMAKE_CURRENT_BINARY_DIR}/florvane-tool.1.gz)
add_custom_command(OUTPUT ${_man_page}
  COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/tools/florvane-tool.1 > ${_man_page}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/florvane-tool.1
  VERBATIM)
add_custom_target(florvane_man_page ALL DEPENDS ${_man_page})
install(FILES ${_man_page} DESTINATION share/man/man1)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION share/doc/florvane RENAME copyright)

set(CPACK_PACKAGE_NAME florvane)
set(CPACK_PACKAGE_VENDOR "the Florvane developers")
set(CPACK_PACKAGE_CONTACT "the Florvane developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "player for one SWF movie, and the tool that packs movies for it")
set(CPACK_PACKAGE_DESCRIPTION
  "florvane-tool packs a movie with the player and its settings file into a folder ready to hand out, optionally with the libraries the player needs to run where Qt is not installed.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "patchelf")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
