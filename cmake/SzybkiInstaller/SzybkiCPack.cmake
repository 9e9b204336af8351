# CPack's External generator script: packs the staged install tree into a Szybki Instalator
# installer. CPack runs it after installing the project into CPACK_TEMPORARY_DIRECTORY
# (CPACK_EXTERNAL_ENABLE_STAGING, which the SzybkiInstaller package turns on).
#
#   CPACK_PACKAGE_NAME        the title (the dialog's caption and the links' name)
#   CPACK_PACKAGE_VERSION     the version,   with the uninstaller
#   CPACK_PACKAGE_VENDOR      the publisher, with the uninstaller
#   CPACK_PACKAGE_ICON        the icon, when this szybki takes --icon
#   CPACK_SZYBKI_EXE          the packed file the links start, such as bin/gra.exe (else the first
#                             of CPACK_PACKAGE_EXECUTABLES, in CPACK_NSIS_EXECUTABLES_DIRECTORY or bin)
#   CPACK_SZYBKI_FOLDER       the folder proposed under Program Files (else CPACK_PACKAGE_INSTALL_DIRECTORY)
#   CPACK_SZYBKI_UNINSTALLER  ON (the default) or OFF
#   CPACK_SZYBKI_OUTPUT       the installer's file name in CPACK_PACKAGE_DIRECTORY (default setup.exe)
#   CPACK_SZYBKI_OPTIONS      more options of szybki pack, as a list
if(NOT CPACK_SZYBKI_EXECUTABLE)
  message(FATAL_ERROR "SzybkiCPack: CPACK_SZYBKI_EXECUTABLE is not set; find_package(SzybkiInstaller) sets it")
endif()

if(NOT CPACK_SZYBKI_EXE AND CPACK_PACKAGE_EXECUTABLES)
  list(GET CPACK_PACKAGE_EXECUTABLES 0 exe)
  set(exe_folder bin)
  if(DEFINED CPACK_NSIS_EXECUTABLES_DIRECTORY)
    set(exe_folder "${CPACK_NSIS_EXECUTABLES_DIRECTORY}")
  endif()
  set(CPACK_SZYBKI_EXE "${exe_folder}/${exe}.exe")
endif()
if(NOT CPACK_SZYBKI_FOLDER)
  set(CPACK_SZYBKI_FOLDER "${CPACK_PACKAGE_INSTALL_DIRECTORY}")
endif()
if(NOT DEFINED CPACK_SZYBKI_UNINSTALLER)
  set(CPACK_SZYBKI_UNINSTALLER ON)
endif()
if(NOT CPACK_SZYBKI_OUTPUT)
  set(CPACK_SZYBKI_OUTPUT setup.exe)
endif()

# The staged tree: the monolithic install, or (with components) every component's folder is one
# prefix of its own, which is not what one installer of one program holds.
set(source "${CPACK_TEMPORARY_DIRECTORY}")
set(output "${CPACK_PACKAGE_DIRECTORY}/${CPACK_SZYBKI_OUTPUT}")
set(pack "${CPACK_SZYBKI_EXECUTABLE}" pack "${source}" -o "${output}" --title "${CPACK_PACKAGE_NAME}")
if(CPACK_SZYBKI_EXE)
  list(APPEND pack --exe "${CPACK_SZYBKI_EXE}")
endif()
if(CPACK_SZYBKI_FOLDER)
  list(APPEND pack --folder "${CPACK_SZYBKI_FOLDER}")
endif()
if(CPACK_SZYBKI_UNINSTALLER)
  list(APPEND pack --uninstaller)
  if(CPACK_PACKAGE_VERSION)
    list(APPEND pack --version "${CPACK_PACKAGE_VERSION}")
  endif()
  if(CPACK_PACKAGE_VENDOR)
    list(APPEND pack --publisher "${CPACK_PACKAGE_VENDOR}")
  endif()
endif()
if(CPACK_PACKAGE_ICON)
  execute_process(COMMAND "${CPACK_SZYBKI_EXECUTABLE}" pack --help OUTPUT_VARIABLE help)
  if(help MATCHES "--icon")
    list(APPEND pack --icon "${CPACK_PACKAGE_ICON}")
  else()
    message(WARNING "SzybkiCPack: this szybki takes no --icon; CPACK_PACKAGE_ICON is not used")
  endif()
endif()
list(APPEND pack ${CPACK_SZYBKI_OPTIONS})

execute_process(COMMAND ${pack} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "SzybkiCPack: szybki pack ended with ${result}")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES "${output}")
