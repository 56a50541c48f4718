# Warnings for our own targets (not for the JUCE library, which we do not change).
function(selvane_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# One static library per layer: src/<layer> is selvane_<layer>, with src/ as the include root.
# Its sources are every .cpp file below the layer's folder.
function(selvane_layer name)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    add_library(selvane_${name} STATIC ${sources})
    target_include_directories(selvane_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(selvane_${name} PUBLIC ${ARG_DEPENDS})
    selvane_warnings(selvane_${name})
endfunction()
