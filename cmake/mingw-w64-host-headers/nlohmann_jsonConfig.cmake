# nlohmann-json for the Windows cross-build. The library is headers only, so
# the build machine's copy serves any target; but its own package names
# /usr/include as the include folder, where the cross compiler would meet the
# build machine's C library headers. Offer the compiler that one folder alone.
if(NOT TARGET nlohmann_json::nlohmann_json)
    set(_marrowick_json_headers ${CMAKE_BINARY_DIR}/host-headers)
    file(MAKE_DIRECTORY ${_marrowick_json_headers})
    file(CREATE_LINK /usr/include/nlohmann ${_marrowick_json_headers}/nlohmann SYMBOLIC)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES ${_marrowick_json_headers})
    unset(_marrowick_json_headers)
endif()
set(nlohmann_json_FOUND TRUE)
