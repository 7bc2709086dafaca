# Help pages, desktop entry and icons: copied into the build tree so a program
# started from there finds its help, and installed with the program.
include(GNUInstallDirs)

set(QUILLON_HELP_SOURCE ${PROJECT_SOURCE_DIR}/data/help)
set(QUILLON_HELP_BUILD ${PROJECT_BINARY_DIR}/data/help)

# At configure time for a fresh tree, and on every build so edited pages follow.
file(COPY ${QUILLON_HELP_SOURCE} DESTINATION ${PROJECT_BINARY_DIR}/data)
add_custom_target(quillon_help_pages ALL
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${QUILLON_HELP_SOURCE} ${QUILLON_HELP_BUILD}
  COMMENT "Copying the help pages into the build tree"
  VERBATIM)
install(DIRECTORY ${QUILLON_HELP_SOURCE}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quillon/help)

install(FILES ${PROJECT_SOURCE_DIR}/data/quillon.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/hicolor/${size}x${size}/apps/quillon.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/data/icons/quillon.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
