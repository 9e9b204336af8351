# Post-build check of the stub: it must end before the packager's settings record, which the
# builder writes in the SettingsRecordSize (512) bytes just before the payload's offset LIMIT
# (format/settings_record.h). Prints the size; above the limit the stub is removed, so the build
# fails now and on every later run until it fits. The goal, 141,000 bytes, leaves the packager's icon
# and version resource their room: the headroom to it is printed too.
math(EXPR record "${LIMIT} - 512")
file(SIZE "${STUB}" size)
math(EXPR room "${record} - ${size}")
math(EXPR over "${size} - ${record}")
if(size GREATER record)
  file(REMOVE "${STUB}")
  message(FATAL_ERROR "szybki-stub.exe is ${size} bytes, over the limit of ${record} (the settings record's offset, "
                      "512 bytes before the payload offset ${LIMIT}) by ${over}")
endif()
set(goal 141000)
math(EXPR headroom "${goal} - ${size}")
if(headroom LESS 0)
  math(EXPR headroom "0 - ${headroom}")
  set(toGoal "${headroom} bytes over the goal of ${goal}")
else()
  set(toGoal "${headroom} bytes of headroom below the goal of ${goal}")
endif()
message(STATUS "szybki-stub.exe: ${size} bytes, ${room} bytes below the settings record's offset ${record}; ${toGoal}")
