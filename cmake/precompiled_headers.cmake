# Precompiled headers, one per family of targets. Each family's header is compiled once, by a
# small target of its own that has the fewest compile definitions of the family, and every
# member reuses it: clang takes a precompiled header whose definitions are a subset of the
# file's own, but not one with a definition the file lacks or defines otherwise (so the tests'
# family leaves out Qt Test's per-folder definitions).
#
#   core     Qt Core targets: the core and state layers, the companion, most stand-ins
#   core_mt  the same built with -pthread (gRPC's direct users): clang will not mix the two
#   gui      targets with widgets
#   tests    the test executables and their support libraries
option(CADRO_PCH "Compile the common headers once per family of targets" ON)

set(CADRO_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)

function(cadro_pch_owner family header)
    set(owner cadro_pch_${family})
    add_library(${owner} OBJECT ${CADRO_PCH_DIR}/anchor.cpp)
    target_link_libraries(${owner} PRIVATE ${ARGN})
    set_target_properties(${owner} PROPERTIES AUTOMOC OFF POSITION_INDEPENDENT_CODE ON)
    target_precompile_headers(${owner} PRIVATE ${CADRO_PCH_DIR}/${header})
endfunction()

if(CADRO_PCH)
    cadro_pch_owner(core core.h Qt6::Core QCoro6::Core nlohmann_json::nlohmann_json)
    cadro_pch_owner(core_mt core.h Qt6::Core QCoro6::Core nlohmann_json::nlohmann_json)
    target_compile_options(cadro_pch_core_mt PRIVATE -pthread)
    cadro_pch_owner(gui gui.h Qt6::Widgets QCoro6::Core nlohmann_json::nlohmann_json)
endif()

# Makes a target reuse its family's precompiled header. The member compiles position-independent
# as the owner does, whatever it links: clang refuses a header built as PIC in a PIE compile
# (an executable that gets -fPIC from none of its libraries).
function(cadro_use_pch family)
    if(NOT CADRO_PCH)
        return()
    endif()
    foreach(target IN LISTS ARGN)
        target_precompile_headers(${target} REUSE_FROM cadro_pch_${family})
        target_compile_options(${target} PRIVATE -fPIC)
    endforeach()
endfunction()
