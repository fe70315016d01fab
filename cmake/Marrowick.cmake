# Build rules the project's directories share: the stricter warnings, test
# registration, and the help page that lies beside every program that shows it.

# -Wconversion and -Wsign-conversion on `target`: the conversion counts bytes
# and cents, where a silent narrowing is a wrong price.
function(marrowick_strict_warnings target)
    if(NOT MSVC)
        target_compile_options(${target} PRIVATE -Wconversion -Wsign-conversion)
    endif()
endfunction()

# Registers the GoogleTest cases of `target` with CTest, one test each.
# Arguments after the target are passed on as test properties, for example
# ENVIRONMENT or TIMEOUT.
function(marrowick_add_tests target)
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
