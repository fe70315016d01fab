# Build rules the project's directories share: the stricter warnings, test
# registration, and the help page that lies beside every program that shows it.

# -Wconversion and -Wsign-conversion on `target`: the conversion counts bytes
# and cents, where a silent narrowing is a wrong price.
function(marrowick_strict_warnings target)
    if(NOT MSVC)
        target_compile_options(${target} PRIVATE -Wconversion -Wsign-conversion)
    endif()
endfunction()

# Where the programs of the Windows cross-build's tests find the DLLs of Qt and
# libcurl for Windows, as they would beside the program: the bin folders of
# MARROWICK_QT_PREFIX and MARROWICK_CURL_PREFIX, separated by colons, for
# cmake/wine-run.sh. Empty in other builds.
set(MARROWICK_WINE_DLL_DIRS "")
if(CMAKE_CROSSCOMPILING AND WIN32)
    foreach(prefix IN ITEMS "${MARROWICK_QT_PREFIX}" "${MARROWICK_CURL_PREFIX}")
        if(prefix)
            list(APPEND MARROWICK_WINE_DLL_DIRS ${prefix}/bin)
        endif()
    endforeach()
    string(REPLACE ";" ":" MARROWICK_WINE_DLL_DIRS "${MARROWICK_WINE_DLL_DIRS}")
endif()

# Registers the GoogleTest cases of `target` with CTest, one test each.
# Arguments after the target are passed on as test properties, for example
# ENVIRONMENT or TIMEOUT.
# In the Windows cross-build the emulator that runs `target` (cmake/wine-run.sh)
# is given MARROWICK_WINE_DLL_DIRS in its environment, so that ctest needs no
# help from the caller's: a test property would not do, since the discovery of
# the cases runs the program without the tests' properties. Every test that
# runs `target`, add_test() ones included, goes through that emulator.
function(marrowick_add_tests target)
    get_target_property(emulator ${target} CROSSCOMPILING_EMULATOR)
    if(MARROWICK_WINE_DLL_DIRS AND emulator)
        set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR
            ${CMAKE_COMMAND} -E env MARROWICK_WINE_DLL_DIRS=${MARROWICK_WINE_DLL_DIRS} ${emulator})
    endif()
    if(ARGN)
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${ARGN})
    else()
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
    endif()
endfunction()

# The help page, read from beside the executable, copied there after each
# build of `target`.
set(MARROWICK_HELP_PAGE ${PROJECT_SOURCE_DIR}/ui/help.html)
function(marrowick_help_page_beside target)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${MARROWICK_HELP_PAGE}
                $<TARGET_FILE_DIR:${target}>/help.html
        VERBATIM)
endfunction()

# A test or benchmark program that runs marrowick-convert: the converter's
# path as MARROWICK_CONVERT, and the converter built first.
function(marrowick_runs_converter target)
    target_compile_definitions(${target} PRIVATE MARROWICK_CONVERT="$<TARGET_FILE:marrowick-convert>")
    add_dependencies(${target} marrowick-convert)
endfunction()
