# Shared build settings: warnings, the no-exception core, the test helper and the format settings.

# The payload format's shared secrets. The stub and the builder must agree on them, so they are
# set here once and reach both through compile definitions (format/payload_format.h has the same
# defaults for code built without CMake).
set(SZYBKI_SIGNATURE "SzybkiLZH" CACHE STRING "9-character archive signature")
set(SZYBKI_DEFAULT_KEY 90 CACHE STRING "Scramble key used when no password is given (0-255)")
set(SZYBKI_KEY_WEIGHT 7 CACHE STRING "Weight of the first password character in PasswordKey")
set(SZYBKI_MARKER "Szybki Instalator wpis v1" CACHE STRING "25-character marker opening every entry record")
string(LENGTH "${SZYBKI_SIGNATURE}" _len)
if(NOT _len EQUAL 9)
  message(FATAL_ERROR "SZYBKI_SIGNATURE must be 9 characters, not ${_len}")
endif()
string(LENGTH "${SZYBKI_MARKER}" _len)
if(NOT _len EQUAL 25)
  message(FATAL_ERROR "SZYBKI_MARKER must be 25 characters, not ${_len}")
endif()
add_compile_definitions(
  SZYBKI_SIGNATURE="${SZYBKI_SIGNATURE}"
  SZYBKI_DEFAULT_KEY=${SZYBKI_DEFAULT_KEY}
  SZYBKI_KEY_WEIGHT=${SZYBKI_KEY_WEIGHT}
  SZYBKI_MARKER="${SZYBKI_MARKER}"
  SZYBKI_VERSION="${PROJECT_VERSION}")

if(WIN32)
  set(SZYBKI_WINDOWS ON)
else()
  set(SZYBKI_WINDOWS OFF)
endif()

# GoogleTest (added before our warning flags, which are not its concern), built from Debian's sources so that the native and the MinGW builds use the same
# version. Under MinGW it needs the posix thread model (std::mutex).
if(SZYBKI_TESTS AND NOT TARGET gtest)
  set(gtest_disable_pthreads ${SZYBKI_WINDOWS} CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  include(GoogleTest)
  enable_testing()
endif()

add_compile_options(-Wall -Wextra -Wshadow -Wconversion -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # clang's -Wconversion also warns on every signed/unsigned change, which GCC's leaves to
  # -Wsign-conversion; both compilers hold the code to the same rule.
  add_compile_options(-Wno-sign-conversion)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # -Wrestrict misfires on std::string concatenation in GCC 12 at -O2 and above (a known false positive).
  add_compile_options(-Wno-restrict)
endif()
if(SZYBKI_WERROR)
  add_compile_options(-Werror)
endif()
if(SZYBKI_WINDOWS)
  # Small code and dead-code removal for the stub; everything links statically so the
  # programs need no MinGW DLLs beside them.
  add_compile_options(-ffunction-sections -fdata-sections)
  # No per-file copies of the standard library's inline code. GCC's -Os builds a constructor's
  # unified body with local thunks (-fdeclone-ctor-dtor) and specialises functions into local
  # .isra clones (-fipa-sra): every std::string constructor, assignment and append then came once
  # per object file, a dozen copies each, 6 KB of the stub. Without them the linker keeps one.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fno-declone-ctor-dtor> -fno-ipa-sra)
  add_link_options(-static -Wl,--gc-sections)
  # The stub's libraries also carry GCC's intermediate code for its link-time optimisation
  # (app/CMakeLists.txt). Every other program links their machine code: without -fno-lto the
  # linker plugin would take up the intermediate code there too and clash with the plain objects'
  # copies of the same inline functions. The stub's link turns it on again.
  add_link_options(-fno-lto)
endif()
if(SZYBKI_SANITIZE)
  # vptr checks need RTTI, which the core is built without.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Every library of the tree but testing/ (platform, format, lzh, extract, shell, install, pack,
# pack/lha, app) is built by this, with no exceptions and no RTTI: errors are values. Programs
# that use exception-based libraries (CLI11, GoogleTest) link them all the same.
function(szybki_core_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fno-exceptions -fno-rtti)
  if(SZYBKI_WINDOWS)
    szybki_no_unwind_tables(${name})
  endif()
endfunction()

# Code that never throws needs no unwind tables. In the i686 stub they were a fifth of the file
# (.eh_frame); an exception that still crossed such code would end the program, which is what
# the core's no-exception rule means anyway.
function(szybki_no_unwind_tables target)
  target_compile_options(${target} PRIVATE -fno-asynchronous-unwind-tables -fno-unwind-tables)
endfunction()

# szybki_test(NAME name SOURCES ... LIBS ...): one GoogleTest program, registered with CTest.
# Under MinGW, CTest runs it through the cross-compiling emulator (scripts/wine-run).
function(szybki_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT SZYBKI_TESTS)
    return()
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} gtest gmock gtest_main)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${T_NAME} PRIVATE SZYBKI_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "SZYBKI_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# szybki_folder(DIR dir LIBRARY name [PARTS subdirs...] [LINK libs...] [TEST_LINK libs...]): the
# usual shape of a subsystem folder. Every .cpp of the folder (of its win32/ or posix/ backend
# folder, and of the sub-folders named in PARTS) that is not a test goes into one core library;
# every *_test.cpp into one test program, <dir>_tests (a/b gives a_b_tests).
function(szybki_folder)
  cmake_parse_arguments(F "" "DIR;LIBRARY" "PARTS;LINK;TEST_LINK" ${ARGN})
  set(base ${PROJECT_SOURCE_DIR}/${F_DIR})
  if(SZYBKI_WINDOWS)
    set(backend win32)
  else()
    set(backend posix)
  endif()
  set(globs ${base}/*.cpp ${base}/${backend}/*.cpp)
  foreach(part ${F_PARTS})
    list(APPEND globs ${base}/${part}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  set(tests ${sources})
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
  if(sources)
    szybki_core_library(${F_LIBRARY} ${sources})
    target_link_libraries(${F_LIBRARY} PUBLIC ${F_LINK})
  endif()
  if(tests)
    string(REPLACE "/" "_" test_name ${F_DIR}_tests)
    szybki_test(NAME ${test_name} SOURCES ${tests} LIBS ${F_LIBRARY} ${F_TEST_LINK})
  endif()
endfunction()

# CLI11 is header-only in /usr/include/CLI. MinGW must not search /usr/include itself (glibc's
# headers live there), so both builds reach it through a folder that holds only a link to it.
# toml++ (Debian's libtomlplusplus-dev, header-only: the project file) the same way.
set(SZYBKI_CLI11_INCLUDE ${CMAKE_BINARY_DIR}/cli11)
file(MAKE_DIRECTORY ${SZYBKI_CLI11_INCLUDE})
foreach(header_dir IN ITEMS CLI toml++)
  if(NOT EXISTS ${SZYBKI_CLI11_INCLUDE}/${header_dir})
    file(CREATE_LINK /usr/include/${header_dir} ${SZYBKI_CLI11_INCLUDE}/${header_dir} SYMBOLIC)
  endif()
endforeach()

# szybki_wine_test(NAME name COMMAND command... [SHARDS n] [PREFIX name] [LANG locale] [TIMEOUT s]):
# a Windows test that runs in a Wine session of its own (scripts/with-wine): its own prefix, copied
# anew from the template for each run, its own Xvfb display and its own wineserver. Such tests then
# run in parallel with each other and with the unit tests, which share the session of the whole run.
# A prefix is one machine: tests that name the same PREFIX (by default each test its own) take turns
# through a resource lock. With SHARDS n, the GoogleTest program is run as n tests, name_1..name_n,
# each with its share of the cases (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX) in a prefix of its own.
# LANG is the locale of the whole session (Wine's code pages follow it; pl_PL.UTF-8 by default), so
# that Wine's own services run in it as the test's programs do. A COMMAND that starts with a target runs that program under Wine. More of the ENVIRONMENT property:
# set_property(TEST name APPEND PROPERTY ENVIRONMENT ...).
function(szybki_wine_test)
  cmake_parse_arguments(W "" "NAME;PREFIX;SHARDS;LANG;TIMEOUT" "COMMAND" ${ARGN})
  if(NOT W_PREFIX)
    set(W_PREFIX ${W_NAME})
  endif()
  if(NOT W_SHARDS)
    set(W_SHARDS 1)
  endif()
  if(NOT W_LANG)
    set(W_LANG pl_PL.UTF-8)
  endif()
  if(NOT W_TIMEOUT)
    set(W_TIMEOUT 300)
  endif()
  list(POP_FRONT W_COMMAND program)
  if(TARGET ${program})
    set(program ${PROJECT_SOURCE_DIR}/scripts/wine-run $<TARGET_FILE:${program}>)
  endif()
  math(EXPR last "${W_SHARDS} - 1")
  foreach(index RANGE ${last})
    set(name ${W_NAME})
    set(prefix ${W_PREFIX})
    set(environment "")
    if(W_SHARDS GREATER 1)
      math(EXPR shard "${index} + 1")
      string(APPEND name _${shard})
      string(APPEND prefix _${shard})
      set(environment ";GTEST_TOTAL_SHARDS=${W_SHARDS};GTEST_SHARD_INDEX=${index}")
    endif()
    set(prefix_dir ${CMAKE_BINARY_DIR}/wine-sessions/${prefix})
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-wine ${program} ${W_COMMAND})
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "SZYBKI_WINEPREFIX=${prefix_dir};SZYBKI_WINE_FRESH=1;SZYBKI_WINE_LANG=${W_LANG}${environment}"
      ENVIRONMENT_MODIFICATION "DISPLAY=unset:;SZYBKI_WINE_SESSION=unset:"
      RESOURCE_LOCK wine-session-${prefix} TIMEOUT ${W_TIMEOUT})
  endforeach()
endfunction()
