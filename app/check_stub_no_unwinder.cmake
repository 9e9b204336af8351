# Post-build check of the stub: it carries no C++ unwinder. One library function that catches an
# exception (the nothrow operator new does) links the unwinder, its personality routine and their
# .eh_frame, about 40 KB of the budget; the stub's own allocation functions (entry/no_unwind.cpp)
# keep them out, and this check tells the day something brings them back.
#
# The link map is what tells: the stub's link drops every .eh_frame (discard_eh_frame.ld), so the
# unwinder would come without its section, and a stripped PE file names that section ".eh_fram"
# (eight characters) anyway. The sections are checked too, in both spellings, for a stub linked
# otherwise.
# usage: cmake -DSTUB=exe -DMAP=link.map -DOBJDUMP=objdump [-DKEEP_STUB=ON] -P check_stub_no_unwinder.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${OBJDUMP}" -h "${STUB}" OUTPUT_VARIABLE sections RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot list the sections of ${STUB} with ${OBJDUMP}")
endif()
set(found "")
if(sections MATCHES "\\.eh_fram")
  set(found "an .eh_frame section")
endif()
if(MAP)
  if(NOT EXISTS "${MAP}")
    message(FATAL_ERROR "no link map ${MAP} to check ${STUB} against")
  endif()
  file(READ "${MAP}" map)
  # An archive member pulled in: libgcc's unwinder (unwind-dw2*.o, unwind-sjlj.o) or libstdc++'s
  # personality routine. (The map names every library searched as well; only members count.)
  if(map MATCHES "\\.a\\(((unwind-[^)]*|eh_personality)\\.o)\\)")
    set(found "${CMAKE_MATCH_1} in its link map")
  endif()
endif()
if(found)
  if(NOT KEEP_STUB)
    file(REMOVE "${STUB}")
  endif()
  message(FATAL_ERROR "${STUB} links the C++ unwinder (${found}): something in it throws or catches; see "
                      "app/entry/no_unwind.cpp")
endif()
