# quandel_version_info(<target> FILE a.b.c.d [PRODUCT a.b.c.d] [ICON picture.svg])
#
# Gives an executable version information that a reader finds in the file itself (platform/VersionInfo.h):
# an ELF note "Quandel" on Linux, the version resource on Windows. PRODUCT defaults to FILE. On Windows ICON
# becomes the program's icon (the first icon resource, which Explorer shows and Qt gives its windows), drawn
# in the sizes Windows asks for with rsvg-convert and packaging/windows/make-ico.py.

# Splits "a.b.c.d" into the two 32-bit words (a << 16 | b, c << 16 | d), as hexadecimal text.
function(_quandel_version_words version out_ms out_ls)
    if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
        message(FATAL_ERROR "quandel_version_info: \"${version}\" is not a version a.b.c.d")
    endif()
    foreach(part ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
        if(part GREATER 65535)
            message(FATAL_ERROR "quandel_version_info: \"${version}\" has a number above 65535")
        endif()
    endforeach()
    math(EXPR ms "(${CMAKE_MATCH_1} << 16) | ${CMAKE_MATCH_2}" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR ls "(${CMAKE_MATCH_3} << 16) | ${CMAKE_MATCH_4}" OUTPUT_FORMAT HEXADECIMAL)
    set(${out_ms} ${ms} PARENT_SCOPE)
    set(${out_ls} ${ls} PARENT_SCOPE)
endfunction()

function(quandel_version_info target)
    cmake_parse_arguments(V "" "FILE;PRODUCT;ICON" "" ${ARGN})
    if(NOT V_FILE OR V_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "usage: quandel_version_info(<target> FILE a.b.c.d [PRODUCT a.b.c.d] [ICON picture.svg])")
    endif()
    if(NOT V_PRODUCT)
        set(V_PRODUCT ${V_FILE})
    endif()
    _quandel_version_words(${V_FILE} FILE_MS FILE_LS)
    _quandel_version_words(${V_PRODUCT} PRODUCT_MS PRODUCT_LS)
    string(REPLACE "." "," FILE_COMMAS ${V_FILE})
    string(REPLACE "." "," PRODUCT_COMMAS ${V_PRODUCT})

    if(WIN32)
        set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
        set(ICON_LINE "")
        if(V_ICON)
            find_program(QUANDEL_RSVG_CONVERT rsvg-convert REQUIRED)
            find_program(QUANDEL_PYTHON3_HOST python3 REQUIRED)
            set(ico ${CMAKE_CURRENT_BINARY_DIR}/${target}.ico)
            set(pngs)
            set(draw)
            foreach(size 16 24 32 48 256)
                set(png ${CMAKE_CURRENT_BINARY_DIR}/${target}_icon_${size}.png)
                list(APPEND pngs ${png})
                list(APPEND draw COMMAND ${QUANDEL_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${V_ICON})
            endforeach()
            add_custom_command(OUTPUT ${ico} ${draw}
                COMMAND ${QUANDEL_PYTHON3_HOST} ${PROJECT_SOURCE_DIR}/packaging/windows/make-ico.py ${ico} ${pngs}
                DEPENDS ${V_ICON} ${PROJECT_SOURCE_DIR}/packaging/windows/make-ico.py VERBATIM)
            target_sources(${target} PRIVATE ${ico})
            set_source_files_properties(${source} PROPERTIES OBJECT_DEPENDS ${ico})
            set(ICON_LINE "IDI_ICON1 ICON \"${ico}\"")
        endif()
        file(CONFIGURE OUTPUT ${source} @ONLY CONTENT [[
#include <winver.h>
@ICON_LINE@
VS_VERSION_INFO VERSIONINFO
FILEVERSION @FILE_COMMAS@
PRODUCTVERSION @PRODUCT_COMMAS@
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "080404b0"
        BEGIN
            VALUE "FileVersion", "@V_FILE@"
            VALUE "ProductVersion", "@V_PRODUCT@"
        END
    END
    BLOCK "VarFileInfo"
    BEGIN
        VALUE "Translation", 0x804, 1200
    END
END
]])
    else()
        # The note's layout is the one that platform/VersionInfo.cpp reads: owner "Quandel", type 1, and the
        # file and product versions as four words in the target's byte order.
        set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_note.c)
        file(CONFIGURE OUTPUT ${source} @ONLY CONTENT [[
/* Version information of @target@ (file @V_FILE@, product @V_PRODUCT@), made by quandel_version_info(). */
__asm__(".pushsection .note.quandel.version,\"a\",%note\n"
        ".balign 4\n"
        ".long 8\n"
        ".long 16\n"
        ".long 1\n"
        ".asciz \"Quandel\"\n"
        ".balign 4\n"
        ".long @FILE_MS@\n"
        ".long @FILE_LS@\n"
        ".long @PRODUCT_MS@\n"
        ".long @PRODUCT_LS@\n"
        ".popsection\n");
]])
    endif()
    target_sources(${target} PRIVATE ${source})
endfunction()
