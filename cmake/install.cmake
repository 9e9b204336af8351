# `make install`: szybki, its man page (help2man, from the help texts), its bash completion and the
# SzybkiInstaller CMake package. The native build only: that is the szybki of this machine.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(man_page ${CMAKE_BINARY_DIR}/man/szybki.1)
add_custom_command(OUTPUT ${man_page}
  COMMAND ${CMAKE_COMMAND} -DSZYBKI=$<TARGET_FILE:szybki> -DOUTPUT=${man_page}
          -DINCLUDE=${CMAKE_BINARY_DIR}/man/szybki.h2m -P ${PROJECT_SOURCE_DIR}/cli/man_page.cmake
  DEPENDS szybki ${PROJECT_SOURCE_DIR}/cli/man_page.cmake
  COMMENT "Writing the man page szybki.1 from the help texts"
  VERBATIM)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man)
add_custom_target(szybki_man ALL DEPENDS ${man_page})

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/SzybkiInstaller)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/SzybkiInstallerConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)

install(TARGETS szybki RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/cli/szybki-completion.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME szybki)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/SzybkiInstaller/SzybkiInstallerConfig.cmake
              ${PROJECT_SOURCE_DIR}/cmake/SzybkiInstaller/SzybkiCPack.cmake
              ${CMAKE_BINARY_DIR}/SzybkiInstallerConfigVersion.cmake
        DESTINATION ${package_dir})
