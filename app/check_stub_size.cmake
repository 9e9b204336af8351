# Post-build check of the stub: it must end before the packager's settings record, which the
# builder writes in the SettingsRecordSize (512) bytes just before the payload's offset LIMIT
# (format/settings_record.h), and it must stay within GOAL (SZYBKI_STUB_GOAL, 141,000 bytes): that room is the
# packager's, for the icon and the version resource that pack writes into the stub's resources.
# Prints the size and the headroom to both. Past either the stub is removed (KEEP_STUB keeps it,
# for the check's own test), so the build fails now and on every later run until it fits.
math(EXPR record "${LIMIT} - 512")
file(SIZE "${STUB}" size)
math(EXPR room "${record} - ${size}")
math(EXPR headroom "${GOAL} - ${size}")
function(refuse message)
  if(NOT KEEP_STUB)
    file(REMOVE "${STUB}")
  endif()
  message(FATAL_ERROR "${message}")
endfunction()
if(size GREATER record)
  math(EXPR over "${size} - ${record}")
  refuse("szybki-stub.exe is ${size} bytes, over the limit of ${record} (the settings record's offset, "
         "512 bytes before the payload offset ${LIMIT}) by ${over}")
endif()
if(size GREATER GOAL)
  math(EXPR over "${size} - ${GOAL}")
  refuse("szybki-stub.exe is ${size} bytes, over its goal of ${GOAL} by ${over}: the packager's icon and "
         "version resource need that room (${room} bytes are left below the settings record's offset ${record})")
endif()
message(STATUS "szybki-stub.exe: ${size} bytes, ${headroom} bytes of headroom below the goal of ${GOAL}, "
               "${room} below the settings record's offset ${record}")
