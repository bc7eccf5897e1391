# SPDX-License-Identifier: GPL-2.0-or-later
# portolan_stamp_version(<target>): stamps the project's four-part file version
# into an executable, so that GetFileBuild can read it from the file without
# running it: an ELF note on Linux, the version resource on Windows. Every
# executable the build makes calls this.
set(PORTOLAN_VERSION_STAMP_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/version_stamp.cpp.in)
set(PORTOLAN_VERSION_RESOURCE_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/version_stamp.rc.in)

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
    if(WIN32)
        set(PORTOLAN_VERSION_TARGET ${target})
        set(PORTOLAN_VERSION_TEXT
            "${PORTOLAN_VERSION_MAJOR}.${PORTOLAN_VERSION_MINOR}.${PORTOLAN_VERSION_PATCH}.${PORTOLAN_VERSION_TWEAK}")
        set(source ${CMAKE_BINARY_DIR}/generated/version_${target}.rc)
        configure_file(${PORTOLAN_VERSION_RESOURCE_TEMPLATE} ${source} @ONLY)
    else()
        set(source ${CMAKE_BINARY_DIR}/generated/version_stamp.cpp)
        configure_file(${PORTOLAN_VERSION_STAMP_TEMPLATE} ${source} @ONLY)
    endif()
    target_sources(${target} PRIVATE ${source})
endfunction()
