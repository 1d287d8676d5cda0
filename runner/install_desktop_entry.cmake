# Run by `cmake --install`: the installed program's desktop entry, under the prefix given then.
set(CADRO_DESKTOP_EXEC "${CMAKE_INSTALL_PREFIX}/bin/Cadro")
set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/cadro.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/cadro.desktop.in" "${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
