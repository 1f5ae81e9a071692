# Run by `cmake --install` (Install.cmake): writes the menu entry share/applications/<id>.desktop for the program in
# bin/ of the install prefix. The entry names the program by its absolute path, known only now, and quotes it as the
# start-at-login entry does (Settings/AutostartEntry), so the menu and the autostart entry start the same file.
# Expects DROVANE_DESKTOP_TEMPLATE (the entry with @DROVANE_EXEC@ for the Exec value) and DROVANE_DESKTOP_ID.
set(program "${CMAKE_INSTALL_PREFIX}/bin/drovane")
if(NOT IS_ABSOLUTE "${program}")
  message(FATAL_ERROR "The menu entry needs an absolute install prefix, not ${CMAKE_INSTALL_PREFIX}")
endif()
set(controls "")
foreach(code RANGE 1 31)
  string(ASCII ${code} control)
  string(APPEND controls "${control}")
endforeach()
string(ASCII 127 control)
if(program MATCHES "[${controls}${control}]")
  message(FATAL_ERROR "The menu entry cannot name a program whose path holds a control character")
endif()
# One argument of an Exec line: in double quotes, with " ` $ \ escaped by a backslash and % doubled; then every
# backslash doubled again for the entry's string escapes.
string(REPLACE "\\" "\\\\" quoted "${program}")
string(REPLACE "\"" "\\\"" quoted "${quoted}")
string(REPLACE "`" "\\`" quoted "${quoted}")
string(REPLACE "$" "\\$" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
string(REPLACE "\\" "\\\\" DROVANE_EXEC "\"${quoted}\"")
set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/${DROVANE_DESKTOP_ID}.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${DROVANE_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
# Written here rather than by an install rule, so added by hand to the install's list of its files, which names them
# without DESTDIR.
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/share/applications/${DROVANE_DESKTOP_ID}.desktop")
