# Writes the package's copyright file: HEADER, then every licence text of the
# content pack's LICENSES folder but the Apache licence (which Debian keeps in
# /usr/share/common-licenses). Run with -DHEADER=... -DLICENSES=... -DOUT=...
file(READ "${HEADER}" text)
file(GLOB licence_files "${LICENSES}/*.txt")
list(SORT licence_files)
# The pack's own overview of its licences first.
list(FIND licence_files "${LICENSES}/README.txt" readme)
if(readme GREATER -1)
  list(REMOVE_AT licence_files ${readme})
  list(PREPEND licence_files "${LICENSES}/README.txt")
endif()
foreach(licence IN LISTS licence_files)
  get_filename_component(name "${licence}" NAME)
  if(name MATCHES "Apache")
    continue()
  endif()
  file(READ "${licence}" body)
  string(APPEND text "\n------------------------------------------------------------------------\n"
                     "LICENSES/${name}\n\n${body}")
endforeach()
file(WRITE "${OUT}" "${text}")
