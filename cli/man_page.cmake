# Writes szybki.1 with help2man from the program's own help texts: `szybki --help` for the
# synopsis and options, each command's `szybki CMD --help` as a section of its own, so that the
# page says nothing the program does not. Usage:
#   cmake -DSZYBKI=path/to/szybki -DOUTPUT=szybki.1 -DINCLUDE=work.h2m -P man_page.cmake
foreach(variable IN ITEMS SZYBKI OUTPUT INCLUDE)
  if(NOT ${variable})
    message(FATAL_ERROR "man_page.cmake: ${variable} is not set")
  endif()
endforeach()
find_program(HELP2MAN help2man REQUIRED)

# roff: a backslash is \e, a line opening with a dot or quote would be a request.
function(roff_text text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(page "[COMMANDS]\n")
foreach(command IN ITEMS init pack list verify extract to-lzh)
  execute_process(COMMAND "${SZYBKI}" ${command} --help OUTPUT_VARIABLE help RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "man_page.cmake: szybki ${command} --help ended with ${result}")
  endif()
  roff_text("${help}" help)
  string(APPEND page ".SS \"szybki ${command}\"\n.nf\n${help}.fi\n")
endforeach()
string(APPEND page "\n[EXIT STATUS]\n0 done, 1 failed (damaged or unsafe input, a file-system error), 2 wrong usage.\n")
string(APPEND page "\n[FILES]\n.TP\n.B szybki.toml\nthe project file that \\fBszybki pack\\fR reads from the current folder ")
string(APPEND page "when no folder is given; \\fBszybki init\\fR writes one.\n")
file(WRITE "${INCLUDE}" "${page}")

execute_process(COMMAND "${HELP2MAN}" --no-info --section=1 --include=${INCLUDE}
                        "--name=builds Szybki Instalator installers" --output=${OUTPUT} "${SZYBKI}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "man_page.cmake: help2man ended with ${result}")
endif()
