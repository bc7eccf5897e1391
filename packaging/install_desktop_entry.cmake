# SPDX-License-Identifier: GPL-2.0-or-later
# Run by cmake --install: writes the menu entry with the installed program's
# full path, quoted only when the desktop-entry rules ask for it.
set(_bindir "${PORTOLAN_BINDIR}")
if(NOT IS_ABSOLUTE "${_bindir}")
    set(_bindir "${CMAKE_INSTALL_PREFIX}/${_bindir}")
endif()
set(_exec "${_bindir}/portolan")
string(REPLACE "%" "%%" _exec "${_exec}")
string(ASCII 9 _tab)
string(ASCII 10 _newline)
if(_exec MATCHES "[ \"'<>~|&;$*?#()`]" OR _exec MATCHES "[${_tab}${_newline}]" OR _exec MATCHES "[\\]")
    # Inside quotes " ` $ \ take a backslash; the string-value escaping then
    # doubles every backslash.
    string(REPLACE "\\" "\\\\" _exec "${_exec}")
    string(REPLACE "\"" "\\\"" _exec "${_exec}")
    string(REPLACE "`" "\\`" _exec "${_exec}")
    string(REPLACE "$" "\\$" _exec "${_exec}")
    string(REPLACE "\\" "\\\\" _exec "${_exec}")
    string(REPLACE "${_tab}" "\\t" _exec "${_exec}")
    string(REPLACE "${_newline}" "\\n" _exec "${_exec}")
    set(_exec "\"${_exec}\"")
endif()
set(PORTOLAN_EXEC "${_exec}")
# One file per destination: installs into two places may run at once.
string(MD5 _destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(_entry "${PORTOLAN_DESKTOP_DIR}/${_destination}/${PORTOLAN_APP_ID}.desktop")
configure_file("${PORTOLAN_DESKTOP_TEMPLATE}" "${_entry}" @ONLY)
file(INSTALL "${_entry}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${PORTOLAN_APPLICATIONS}")

# Menus and launchers learn an installed entry's link scheme from the folder's
# mimeinfo.cache. A package manager refreshes it itself once the files are in
# place (a DESTDIR is its staging folder).
if("$ENV{DESTDIR}" STREQUAL "")
    find_program(_update_desktop_database update-desktop-database)
    if(_update_desktop_database)
        execute_process(COMMAND "${_update_desktop_database}" --quiet "${CMAKE_INSTALL_PREFIX}/${PORTOLAN_APPLICATIONS}")
    endif()
endif()
