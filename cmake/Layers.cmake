# Every header is included by its layer's folder ("core/Rule.h"). A target does not get the whole
# source tree on its include path: each layer has an include root of its own in the build tree
# that holds only a link to its folder, and hands that root on to whoever links it. So a layer
# sees the headers of the layers it links and no others, and including a higher layer's header
# by mistake fails to compile.

# Gives `target` the include root of the source folder `layer`, for itself and its dependents.
function(pathwarden_layer_headers target layer)
    set(root ${CMAKE_BINARY_DIR}/layers/${layer})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${layer} ${root}/${layer} SYMBOLIC)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()

# Gives `target` an include root of its own that holds, under the folder name `layer`, links to
# only the named headers of that folder: for a layer that shares its source folder with another
# and may see only its own part of it.
function(pathwarden_layer_header_files target layer)
    set(root ${CMAKE_BINARY_DIR}/layers/${target})
    file(MAKE_DIRECTORY ${root}/${layer})
    foreach(header IN LISTS ARGN)
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${layer}/${header} ${root}/${layer}/${header} SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC ${root})
endfunction()

# The tests' shared helpers and doubles ("tests/doubles/..."), for the tests and benchmarks.
add_library(pathwarden_test_support INTERFACE)
pathwarden_layer_headers(pathwarden_test_support tests)
