# SzybkiInstaller: Szybki Instalator installers from a CMake project.
#
#   find_package(SzybkiInstaller REQUIRED)
#   szybki_add_installer(NAME setup TITLE "Gra" EXE bin/gra.exe [SOURCE_DIR dir] [FOLDER name]
#                        [UNINSTALLER] [VERSION text] [PUBLISHER text] [LINKS pif|lnk] [CODEPAGE n]
#                        [EXCLUDE pattern...] [OUTPUT file] [DEPENDS target...])
#     adds the target NAME, which packs SOURCE_DIR (default: the project installed into a staging
#     folder of the build, after the DEPENDS targets are built) into NAME.exe in the current binary
#     folder (or OUTPUT).
#
#   set(CPACK_GENERATOR External)
#   set(CPACK_EXTERNAL_PACKAGE_SCRIPT "${SZYBKI_CPACK_SCRIPT}")
#   set(CPACK_SZYBKI_EXE bin/gra.exe)
#   include(CPack)
#     makes `cpack` write setup.exe: title, version, publisher and icon from CPACK_PACKAGE_NAME,
#     CPACK_PACKAGE_VERSION, CPACK_PACKAGE_VENDOR and CPACK_PACKAGE_ICON (see SzybkiCPack.cmake).
#
# The same file serves an installed szybki (<prefix>/lib/cmake/SzybkiInstaller, the program in
# <prefix>/bin) and the source tree (cmake/SzybkiInstaller, the program in build/native/bin).
# SZYBKI_EXECUTABLE names another szybki. Cross-compiling projects (the MinGW toolchain) find the
# program of the building machine: the search is never moved under CMAKE_FIND_ROOT_PATH.
cmake_minimum_required(VERSION 3.19)

find_program(SZYBKI_EXECUTABLE szybki
             HINTS "${CMAKE_CURRENT_LIST_DIR}/../../../bin" "${CMAKE_CURRENT_LIST_DIR}/../../build/native/bin"
             NO_CMAKE_FIND_ROOT_PATH
             DOC "The szybki builder of Szybki Instalator installers")
if(NOT SZYBKI_EXECUTABLE)
  set(SzybkiInstaller_FOUND FALSE)
  set(SzybkiInstaller_NOT_FOUND_MESSAGE
      "szybki not found beside the SzybkiInstaller package nor on PATH; set SZYBKI_EXECUTABLE to it")
  return()
endif()

set(SZYBKI_CPACK_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/SzybkiCPack.cmake")
# CPack runs the script in a process of its own, which sees only CPACK_ variables.
set(CPACK_SZYBKI_EXECUTABLE "${SZYBKI_EXECUTABLE}")
if(NOT DEFINED CPACK_EXTERNAL_ENABLE_STAGING)
  set(CPACK_EXTERNAL_ENABLE_STAGING ON)
endif()

function(szybki_add_installer)
  cmake_parse_arguments(PARSE_ARGV 0 SZ "UNINSTALLER"
                        "NAME;SOURCE_DIR;TITLE;EXE;FOLDER;VERSION;PUBLISHER;LINKS;CODEPAGE;OUTPUT" "EXCLUDE;DEPENDS")
  if(NOT SZ_NAME)
    message(FATAL_ERROR "szybki_add_installer: NAME is required (the target, and the installer's file name)")
  endif()
  if(SZ_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "szybki_add_installer: unknown arguments: ${SZ_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT SZ_OUTPUT)
    set(SZ_OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/${SZ_NAME}.exe")
  endif()
  set(commands)
  if(NOT SZ_SOURCE_DIR)
    set(SZ_SOURCE_DIR "${CMAKE_CURRENT_BINARY_DIR}/szybki-${SZ_NAME}-stage")
    list(APPEND commands COMMAND "${CMAKE_COMMAND}" -E rm -rf "${SZ_SOURCE_DIR}"
         COMMAND "${CMAKE_COMMAND}" --install "${CMAKE_BINARY_DIR}" --prefix "${SZ_SOURCE_DIR}" --config $<CONFIG>)
  endif()
  set(pack "${SZYBKI_EXECUTABLE}" pack "${SZ_SOURCE_DIR}" -o "${SZ_OUTPUT}")
  foreach(option IN ITEMS TITLE EXE FOLDER VERSION PUBLISHER LINKS CODEPAGE)
    if(DEFINED SZ_${option})
      string(TOLOWER "${option}" flag)
      list(APPEND pack "--${flag}" "${SZ_${option}}")
    endif()
  endforeach()
  if(SZ_UNINSTALLER)
    list(APPEND pack --uninstaller)
  endif()
  foreach(pattern IN LISTS SZ_EXCLUDE)
    list(APPEND pack --exclude "${pattern}")
  endforeach()
  add_custom_target(${SZ_NAME} ${commands} COMMAND ${pack}
                    COMMENT "Packing ${SZ_SOURCE_DIR} into ${SZ_OUTPUT}" VERBATIM)
  if(SZ_DEPENDS)
    add_dependencies(${SZ_NAME} ${SZ_DEPENDS})
  endif()
endfunction()
