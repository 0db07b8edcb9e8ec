# The system libraries that the programs load at their first use (LateLibrary) instead of linking them, one
# row each: the linker's name, the major version, the Debian package that has the file, the package field
# that brings it (Depends; Recommends where the feature is optional), what the program needs it for, as
# the operator would say it, and the DLL of Windows' own that stands for it there, loaded late as well ("-":
# none, the Windows build links the library in). The loader takes its file names, purposes and packages from here (the generated
# platform/LateLibraryTable.h), the Debian package its fields (packaging/CMakeLists.txt), and test_package
# checks the package and the built programs against the list in the build folder (late-libraries.txt).
# A library that the code loads late without a row here can't be named: LateLibrary takes only a row.
set(QUANDEL_LATE_LIBRARIES
    "curl|4|libcurl4|Depends|访问网络服务|-"
    "odbc|2|libodbc2|Recommends|通过 ODBC 访问数据库|odbc32"
    "xlsxwriter|4|libxlsxwriter4|Depends|导出 Excel 工作簿|-"
    "zip|4|libzip4|Depends|读 Excel 工作簿|-"
)

# What others load at a feature's first use on Linux: Qt's ODBC plugin (Qt SQL, at the first connection) and
# FreeTDS (unixODBC, for the transfer database's driver). One row each: a name for the code, the Debian
# package, its field, and what it is, as the operator would say it. The package's fields are made from these
# too, and the messages that name the package to install when one is missing.
set(QUANDEL_LATE_MODULES
    "qtOdbc|libqt6sql6-odbc|Recommends|Qt 的 ODBC 数据库驱动"
    "freeTds|tdsodbc|Recommends|SQL Server 的 ODBC 驱动 FreeTDS"
)

# quandel_late_library_rows(): for each row of the libraries, sets late_<name>_version, _package, _field,
# _purpose and _windows, and late_names to the list of names; for each row of the modules, late_<name>_package,
# _field and _purpose, and late_module_names; in the caller's scope.
macro(quandel_late_library_rows)
    set(late_names)
    foreach(row IN LISTS QUANDEL_LATE_LIBRARIES)
        string(REPLACE "|" ";" fields "${row}")
        list(LENGTH fields count)
        if(NOT count EQUAL 6)
            message(FATAL_ERROR "LateLibraryTable.cmake: the row \"${row}\" hasn't six fields")
        endif()
        list(GET fields 0 late_name)
        list(GET fields 1 late_${late_name}_version)
        list(GET fields 2 late_${late_name}_package)
        list(GET fields 3 late_${late_name}_field)
        list(GET fields 4 late_${late_name}_purpose)
        list(GET fields 5 late_${late_name}_windows)
        if(NOT late_${late_name}_field MATCHES "^(Depends|Recommends)$")
            message(FATAL_ERROR "LateLibraryTable.cmake: ${late_name} is brought by Depends or Recommends")
        endif()
        list(APPEND late_names ${late_name})
    endforeach()
    set(late_module_names)
    foreach(row IN LISTS QUANDEL_LATE_MODULES)
        string(REPLACE "|" ";" fields "${row}")
        list(LENGTH fields count)
        if(NOT count EQUAL 4)
            message(FATAL_ERROR "LateLibraryTable.cmake: the row \"${row}\" hasn't four fields")
        endif()
        list(GET fields 0 late_name)
        list(GET fields 1 late_${late_name}_package)
        list(GET fields 2 late_${late_name}_field)
        list(GET fields 3 late_${late_name}_purpose)
        list(APPEND late_module_names ${late_name})
    endforeach()
endmacro()
