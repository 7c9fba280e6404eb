# Makes a compressed manual page from what a program's --help prints and the sections of an
# include file (see help2man(1)):
#   cmake -DHELP2MAN=... -DGZIP=... -DPROGRAM=... -DSUMMARY=... -DVERSION=... -DINCLUDE=...
#         -DOUTPUT=page.1.gz -P help2man.cmake
# When the include file has its own EXIT STATUS section, the help's short "Exit status:" list is
# left out of OPTIONS, so that the page gives the exit codes once.
foreach(variable HELP2MAN GZIP PROGRAM SUMMARY VERSION INCLUDE OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "help2man.cmake: ${variable} is not set")
  endif()
endforeach()

string(REGEX REPLACE "\\.gz$" "" page "${OUTPUT}")
# A sanitizer build reports leaks at exit; the text is what counts here.
set(ENV{ASAN_OPTIONS} detect_leaks=0)
execute_process(
  COMMAND ${HELP2MAN} --no-info --section=1 --name=${SUMMARY} --version-string=${VERSION}
          --include=${INCLUDE} --output=${page} ${PROGRAM}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed on ${PROGRAM}")
endif()

file(READ "${INCLUDE}" include_text)
if(include_text MATCHES "\n\\[=?EXIT STATUS\\]")
  file(READ "${page}" text)
  string(FIND "${text}" "\n.SS \"Exit status:\"\n" start)
  if(start GREATER_EQUAL 0)
    math(EXPR after "${start} + 1")
    string(SUBSTRING "${text}" ${after} -1 rest)
    string(FIND "${rest}" "\n.SH " next_section)
    string(FIND "${rest}" "\n.SS " next_subsection)
    set(end ${next_section})
    if(next_subsection GREATER_EQUAL 0 AND (end LESS 0 OR next_subsection LESS end))
      set(end ${next_subsection})
    endif()
    string(SUBSTRING "${text}" 0 ${start} head)
    if(end LESS 0)
      set(tail "\n")
    else()
      string(SUBSTRING "${rest}" ${end} -1 tail)
    endif()
    file(WRITE "${page}" "${head}${tail}")
  endif()
endif()

execute_process(COMMAND ${GZIP} -9nf ${page} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${page}")
endif()
