# What `cmake --install` puts on a Linux system, as the Debian package (scripts/make-deb.sh) ships
# it: the program on the PATH, its data files in the installed data folder it looks in last, with
# the tune's own SoundFont where the build cut one, the desktop entry with the icon at every size,
# the AppStream metadata, the manual page and the copyright file.
include(GNUInstallDirs)

# The project has no public address yet: the reserved example domain stands in for it, in the
# AppStream id (its reverse) and in the addresses of the screenshots.
set(ORDINEL_HOMEPAGE "https://ordinel.example" CACHE STRING
    "The project's web address; the AppStream screenshots are its docs/*.png")
set(ORDINEL_APP_ID "example.ordinel.Ordinel" CACHE STRING "The AppStream component id")
set(ORDINEL_DATA_DIR ${CMAKE_INSTALL_FULL_DATADIR}/ordinel)

install(TARGETS ordinel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
list(TRANSFORM ORDINEL_DATA_FILES PREPEND assets/ OUTPUT_VARIABLE data_files)
install(FILES ${data_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/ordinel)
# Cut by the tune-soundfont target; without a SoundFont to cut from there is none, and the program
# loads the system's.
install(DIRECTORY ${CMAKE_BINARY_DIR}/tune-soundfont DESTINATION ${CMAKE_INSTALL_DATADIR}/ordinel
        OPTIONAL)

install(FILES packaging/ordinel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size IN ITEMS 16 22 24 32 48 64 128 256)
  install(FILES assets/icons/ordinel-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ordinel.png)
endforeach()

configure_file(packaging/ordinel.metainfo.xml.in ${CMAKE_BINARY_DIR}/packaging/${ORDINEL_APP_ID}.metainfo.xml
               @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${ORDINEL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
configure_file(packaging/ordinel.6 ${CMAKE_BINARY_DIR}/packaging/ordinel.6 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/ordinel.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ordinel)
