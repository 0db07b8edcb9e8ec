# quandel_version_info(<target> FILE a.b.c.d [PRODUCT a.b.c.d])
#
# Gives an executable version information that a reader finds in the file itself (platform/VersionInfo.h):
# an ELF note "Quandel" on Linux, the version resource on Windows. PRODUCT defaults to FILE.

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
    cmake_parse_arguments(V "" "FILE;PRODUCT" "" ${ARGN})
    if(NOT V_FILE OR V_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "usage: quandel_version_info(<target> FILE a.b.c.d [PRODUCT a.b.c.d])")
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
        file(CONFIGURE OUTPUT ${source} @ONLY CONTENT [[
#include <winver.h>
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
