# Every target built under the given folders (and their subfolders) turns its warnings into
# errors. Applied once the folders are read, so a target added there later is covered too; the
# generated protocol code compiles with -w, so it has none to turn.
function(cadro_warnings_as_errors)
    foreach(folder IN LISTS ARGN)
        get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(NOT type MATCHES "^(INTERFACE_LIBRARY|UTILITY)$")
                target_compile_options(${target} PRIVATE -Werror)
            endif()
        endforeach()
        get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
        if(subfolders)
            cadro_warnings_as_errors(${subfolders})
        endif()
    endforeach()
endfunction()
