# The Windows application as one folder: both programs, the help page beside
# them, the Qt DLLs and plugins and the libcurl DLL they load, the compiler's
# runtime DLLs and the licence texts; packed as a portable zip and as a
# per-user installer (cpack -G ZIP, cpack -G NSIS; scripts/package-windows.sh
# runs both).

install(TARGETS marrowick-convert RUNTIME DESTINATION . COMPONENT application)
# The download part, loaded by both programs from beside them when a download
# starts; it alone loads libcurl.
if(TARGET marrowick-fetch)
    install(TARGETS marrowick-fetch LIBRARY DESTINATION . RUNTIME DESTINATION .
            COMPONENT application)
endif()
# libcurl, which marrowick-convert --fetch loads, and its licence, which
# scripts/build-curl-windows.sh keeps beside it.
if(TARGET marrowick_download_code)
    find_package(CURL REQUIRED)
    install(FILES $<TARGET_FILE:CURL::libcurl> DESTINATION . COMPONENT application)
    get_filename_component(MARROWICK_CURL_LICENSE ${CURL_DIR}/../../../COPYING ABSOLUTE)
    if(NOT EXISTS ${MARROWICK_CURL_LICENSE})
        message(FATAL_ERROR "No licence text of libcurl at ${MARROWICK_CURL_LICENSE}")
    endif()
    install(FILES ${MARROWICK_CURL_LICENSE} RENAME curl.txt
            DESTINATION licenses COMPONENT application)
endif()
# The compiler's runtime, which the programs (and Qt) share. Debian's copies
# carry their debugging symbols (libstdc++ 24 MB of them): shipped stripped.
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
        message(FATAL_ERROR "The compiler does not name its ${dll}")
    endif()
    set(stripped ${CMAKE_CURRENT_BINARY_DIR}/runtime/${dll})
    file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/runtime)
    execute_process(COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${stripped} ${path}
                    COMMAND_ERROR_IS_FATAL ANY)
    install(FILES ${stripped} DESTINATION . COMPONENT application)
endforeach()
# Their licences, as Debian ships them (the GCC runtime's builds on the GPL-3).
install(FILES /usr/share/common-licenses/GPL-3 RENAME GPL-3.txt
        DESTINATION licenses COMPONENT application)
install(FILES /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright
        RENAME gcc-runtime.txt DESTINATION licenses COMPONENT application)
install(FILES /usr/share/doc/mingw-w64-x86-64-dev/copyright
        RENAME mingw-w64-runtime.txt DESTINATION licenses COMPONENT application)

if(NOT TARGET marrowick)
    return()
endif()
install(TARGETS marrowick RUNTIME DESTINATION . COMPONENT application)
# Imported here too: Qt's targets are known only where they are found.
find_package(Qt6 6.4 REQUIRED COMPONENTS Gui Widgets PrintSupport)
install(FILES ${MARROWICK_HELP_PAGE} DESTINATION . COMPONENT application)

# Qt as shared DLLs, so that a user can replace them (LGPL): the three
# libraries the application links, the Windows platform and the Windows
# style, in the folders Qt looks for plugins beside the executable.
install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
        $<TARGET_FILE:Qt6::PrintSupport> DESTINATION . COMPONENT application)
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>
        DESTINATION platforms COMPONENT application)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>
        DESTINATION styles COMPONENT application)

# Qt's licence (LGPL-3, which builds on the GPL-3 above), with how to replace
# the Qt DLLs.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/LICENSES.txt DESTINATION . COMPONENT application)
install(FILES /usr/share/common-licenses/LGPL-3 RENAME LGPL-3.txt
        DESTINATION licenses COMPONENT application)

set(CPACK_PACKAGE_NAME marrowick)
set(CPACK_PACKAGE_VENDOR "Marrowick")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Turns savings-bond redemption values into a price list for import")
set(CPACK_PACKAGE_FILE_NAME marrowick-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Marrowick)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Marrowick)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR ZIP NSIS)
# One component, the whole application: the installer shows no page of
# components with nothing to choose.
set(CPACK_MONOLITHIC_INSTALL ON)

# The installer: for the user who runs it, without administrator rights, into
# the user's own programs folder; a Start-menu entry; an uninstaller listed
# among the installed programs; /S installs and uninstalls silently.
set(CPACK_NSIS_INSTALL_ROOT "$LOCALAPPDATA\\\\Programs")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_PACKAGE_EXECUTABLES marrowick Marrowick)
set(CPACK_NSIS_DISPLAY_NAME Marrowick)
set(CPACK_NSIS_PACKAGE_NAME Marrowick)
set(CPACK_NSIS_INSTALLED_ICON_NAME marrowick.exe)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/ui/icons/MAINICON.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/ui/icons/MAINICON.ico)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# The installer keeps its folder under HKCU\Software\Marrowick\Marrowick;
# CMake's uninstaller removes that key but leaves the vendor's key above it.
# Nothing else lives there (the application stores no settings). CPack copies
# the value into its configuration unescaped, hence the doubled escapes.
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS
    "DeleteRegKey SHCTX \\\"Software\\\\${CPACK_PACKAGE_VENDOR}\\\"")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_LIST_DIR}/LICENSES.txt)

# CMake's own installer script is written for all users. Ours is the same
# script made per-user: requested as a user, the user's shell folders and
# registry, the user's programs folder as the default.
file(READ ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in template)
foreach(pair
        "RequestExecutionLevel admin|RequestExecutionLevel user"
        "SetShellVarContext all|SetShellVarContext current"
        "StrCpy $SV_ALLUSERS \"AllUsers\"|StrCpy $SV_ALLUSERS \"JustMe\""
        "$DOCUMENTS\\@CPACK_PACKAGE_INSTALL_DIRECTORY@|@CPACK_NSIS_INSTALL_ROOT@\\@CPACK_PACKAGE_INSTALL_DIRECTORY@"
        "HKLM \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall|HKCU \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall")
    string(REPLACE "|" ";" parts "${pair}")
    list(GET parts 0 from)
    list(GET parts 1 to)
    string(FIND "${template}" "${from}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "The installer template no longer holds '${from}'")
    endif()
    string(REPLACE "${from}" "${to}" template "${template}")
endforeach()
# A 64-bit installer, like the programs it installs: said after the first
# line, which opens with the template's byte-order mark.
string(FIND "${template}" "\n" first_line_end)
math(EXPR first_line_end "${first_line_end} + 1")
string(SUBSTRING "${template}" 0 ${first_line_end} first_line)
string(SUBSTRING "${template}" ${first_line_end} -1 rest)
set(template "${first_line}Target amd64-unicode\n${rest}")
set(MARROWICK_NSIS_TEMPLATE_DIR ${CMAKE_CURRENT_BINARY_DIR}/nsis-template)
file(WRITE ${MARROWICK_NSIS_TEMPLATE_DIR}/NSIS.template.in "${template}")
list(PREPEND CMAKE_MODULE_PATH ${MARROWICK_NSIS_TEMPLATE_DIR})
# The NSIS scripts CPack copies along with the template.
file(COPY ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.InstallOptions.ini.in
     DESTINATION ${MARROWICK_NSIS_TEMPLATE_DIR})

include(CPack)
