# Post-build check of the stub: it carries no C++ unwinder. One library function that catches an
# exception (the nothrow operator new does) links the unwinder, its personality routine and their
# .eh_frame, about 40 KB of the budget; the stub's own allocation functions (entry/no_unwind.cpp)
# keep them out, and this check tells the day something brings them back.
# usage: cmake -DSTUB=exe -DOBJDUMP=objdump -P check_stub_no_unwinder.cmake
cmake_minimum_required(VERSION 3.25)
get_filename_component(program "${STUB}" NAME)
execute_process(COMMAND "${OBJDUMP}" -h "${STUB}" OUTPUT_VARIABLE sections RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot list the sections of ${STUB} with ${OBJDUMP}")
endif()
if(sections MATCHES "\\.eh_frame")
  file(REMOVE "${STUB}")
  message(FATAL_ERROR "${program} links the C++ unwinder (it has an .eh_frame section): something in it "
                      "throws or catches; see app/entry/no_unwind.cpp")
endif()
