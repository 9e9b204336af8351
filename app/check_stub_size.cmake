# Post-build check of the stub: it must end before the payload's offset. Prints the size; above the
# limit the stub is removed, so the build fails now and on every later run until it fits.
file(SIZE "${STUB}" size)
math(EXPR room "${LIMIT} - ${size}")
math(EXPR over "${size} - ${LIMIT}")
if(size GREATER LIMIT)
  file(REMOVE "${STUB}")
  message(FATAL_ERROR "szybki-stub.exe is ${size} bytes, over the limit of ${LIMIT} (the payload offset) by ${over}")
endif()
message(STATUS "szybki-stub.exe: ${size} bytes, ${room} bytes below the payload offset ${LIMIT}")
