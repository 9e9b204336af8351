# Fails the native build when the installer stub it embeds is not built yet:
#   cmake -DSTUB=path/to/szybki-stub.exe -P require_stub.cmake
if(NOT EXISTS "${STUB}")
  message(FATAL_ERROR "szybki embeds the installer stub ${STUB}, which is not built yet: build the win32 "
                      "preset first (make build does), or configure with -DSZYBKI_STUB_EXE= for a szybki "
                      "without a stub")
endif()
