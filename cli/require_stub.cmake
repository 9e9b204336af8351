# Fails the native build when a Windows program it embeds (the installer stub, the uninstaller) is
# not built yet:   cmake -DFILE=path/to/program.exe -DVARIABLE=SZYBKI_STUB_EXE -P require_stub.cmake
if(NOT EXISTS "${FILE}")
  message(FATAL_ERROR "szybki embeds ${FILE}, which is not built yet: build the win32 preset first "
                      "(make build does), or configure with -D${VARIABLE}= for a szybki without it")
endif()
