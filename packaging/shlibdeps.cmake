# Writes the Debian dependencies of PROGRAM (the packages of the shared libraries
# it links, with their minimum versions) to OUT, as dpkg-shlibdeps finds them.
# CPack's own shlibdeps runs `file` on every installed file first, two processes
# each for the thousand files of the content pack; only the program links anything.
# Run with -DPROGRAM=... -DOUT=... -DWORK=...
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/debian")
file(WRITE "${WORK}/debian/control" "Source: tumbletot\n\nPackage: tumbletot\nArchitecture: any\n")
execute_process(COMMAND dpkg-shlibdeps -O -e "${PROGRAM}"
  WORKING_DIRECTORY "${WORK}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-shlibdeps failed on ${PROGRAM}:\n${errors}")
endif()
string(REGEX MATCH "shlibs:Depends=([^\n]*)" _ "${output}")
if(CMAKE_MATCH_1 STREQUAL "")
  message(FATAL_ERROR "dpkg-shlibdeps named no dependency of ${PROGRAM}:\n${output}${errors}")
endif()
file(WRITE "${OUT}" "${CMAKE_MATCH_1}")
