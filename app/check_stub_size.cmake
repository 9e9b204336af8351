# Post-build check of the stub: it must end before the packager's settings record, which the
# builder writes in the SettingsRecordSize (512) bytes just before the payload's offset LIMIT
# (format/settings_record.h). Prints the size; above the limit the stub is removed, so the build
# fails now and on every later run until it fits.
math(EXPR record "${LIMIT} - 512")
file(SIZE "${STUB}" size)
math(EXPR room "${record} - ${size}")
math(EXPR over "${size} - ${record}")
if(size GREATER record)
  file(REMOVE "${STUB}")
  message(FATAL_ERROR "szybki-stub.exe is ${size} bytes, over the limit of ${record} (the settings record's offset, "
                      "512 bytes before the payload offset ${LIMIT}) by ${over}")
endif()
message(STATUS "szybki-stub.exe: ${size} bytes, ${room} bytes below the settings record's offset ${record}")
