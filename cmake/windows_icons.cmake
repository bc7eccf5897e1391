# SPDX-License-Identifier: GPL-2.0-or-later
# portolan_png_icons(<target>): the Windows build's Qt has no SVG module, so a
# program of the build machine (tools/render-icons) draws the SVG icons as PNG
# files at the sizes the program uses, and they go into the target's resources
# under the names that forms/image_render_png.cpp reads.
include(ExternalProject)

function(portolan_png_icons target)
    set(host ${CMAKE_BINARY_DIR}/host/render-icons)
    # The build machine's compiler and Qt: nothing of the cross toolchain.
    ExternalProject_Add(portolan_render_icons
        SOURCE_DIR ${PROJECT_SOURCE_DIR}/tools/render-icons
        BINARY_DIR ${host}
        CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
        INSTALL_COMMAND ""
        BUILD_BYPRODUCTS ${host}/render-icons)

    set(out ${CMAKE_BINARY_DIR}/resources)
    file(GLOB svgs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/icons/*.svg)
    set(icon_sizes 16 32)
    set(app_sizes 16 32 48 64 128 256)
    set(pngs "")
    set(qrc "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n")
    foreach(svg IN LISTS svgs)
        get_filename_component(name ${svg} NAME_WE)
        foreach(size IN LISTS icon_sizes)
            list(APPEND pngs ${out}/icons/${name}-${size}.png)
            string(APPEND qrc "    <file>icons/${name}-${size}.png</file>\n")
        endforeach()
    endforeach()
    foreach(size IN LISTS app_sizes)
        list(APPEND pngs ${out}/portolan-${size}.png)
        string(APPEND qrc "    <file>portolan-${size}.png</file>\n")
    endforeach()
    string(APPEND qrc "</qresource>\n</RCC>\n")
    # Named like the Linux build's resource file, so Q_INIT_RESOURCE(portolan) serves both.
    file(CONFIGURE OUTPUT ${out}/portolan.qrc CONTENT "${qrc}")

    list(JOIN icon_sizes , icon_list)
    list(JOIN app_sizes , app_list)
    add_custom_command(OUTPUT ${pngs}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${out}/icons
        COMMAND ${host}/render-icons ${out}/icons ${icon_list} ${svgs}
        COMMAND ${host}/render-icons ${out} ${app_list} ${PROJECT_SOURCE_DIR}/resources/portolan.svg
        DEPENDS portolan_render_icons ${host}/render-icons ${svgs} ${PROJECT_SOURCE_DIR}/resources/portolan.svg
        COMMENT "Drawing the icons as PNG files"
        VERBATIM)
    qt6_add_resources(resources ${out}/portolan.qrc)
    target_sources(${target} PRIVATE ${resources})
endfunction()
