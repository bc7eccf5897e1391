# SPDX-License-Identifier: GPL-2.0-or-later
# portolan_stamp_version(<target>): stamps the project's four-part file version
# into an executable as an ELF note, so that GetFileBuild can read it from the
# file without running it. Every executable the build makes calls this.
set(PORTOLAN_VERSION_STAMP_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/version_stamp.cpp.in)

function(portolan_stamp_version target)
    foreach(part MAJOR MINOR PATCH TWEAK)
        set(value "${CMAKE_PROJECT_VERSION_${part}}")
        if(value STREQUAL "")
            set(value 0)
        endif()
        if(value GREATER 65535)
            message(FATAL_ERROR "Version part ${part} (${value}) does not fit 16 bits")
        endif()
        set(PORTOLAN_VERSION_${part} ${value})
    endforeach()
    set(source ${CMAKE_BINARY_DIR}/generated/version_stamp.cpp)
    configure_file(${PORTOLAN_VERSION_STAMP_TEMPLATE} ${source} @ONLY)
    target_sources(${target} PRIVATE ${source})
endfunction()
