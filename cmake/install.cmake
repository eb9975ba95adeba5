# What `cmake --install` lays out, and the files that describe the program to a desktop and a package.
# The program reads Data/Star.bmp from its working folder, so the installed command is a launcher that starts
# it in the data folder, wherever it is typed. With the Debian layout (prefix /usr):
#   games/galaxies, games/galaxy-frames      the commands
#   lib/games/galaxies/galaxies              the program itself
#   share/games/galaxies/Data/Star.bmp       its star picture
#   libexec/xscreensaver/galaxies            the screensaver hack, where XScreenSaver and MATE look for hacks
#   share/xscreensaver/config/galaxies.xml   its settings, for xscreensaver-settings
#   share/applications/screensavers/galaxies.desktop   its entry for MATE's screensaver
include(GNUInstallDirs)

set(GALAXIES_GAMES_BINDIR games CACHE STRING "Folder of the galaxies and galaxy-frames commands, under the prefix")
set(GALAXIES_GAMES_LIBDIR lib/games/galaxies CACHE STRING "Folder of the program itself, under the prefix")
set(GALAXIES_GAMES_DATADIR ${CMAKE_INSTALL_DATADIR}/games/galaxies CACHE STRING
    "Folder holding Data/Star.bmp, under the prefix")
set(GALAXIES_HACK_DIR libexec/xscreensaver CACHE STRING "Folder of the screensaver hack, under the prefix")
set(GALAXIES_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
# The version of project(), for the scripts that name and check the packages.
file(WRITE ${CMAKE_BINARY_DIR}/version "${PROJECT_VERSION}\n")

if(WIN32)
  # The exe's icon and version resource, which Explorer shows.
  enable_language(RC)
  set(GALAXIES_ICON ${GALAXIES_PACKAGING}/windows/galaxies.ico)
  configure_file(${GALAXIES_PACKAGING}/galaxies.rc.in ${CMAKE_BINARY_DIR}/galaxies.rc @ONLY)
  target_sources(galaxies PRIVATE ${CMAKE_BINARY_DIR}/galaxies.rc)
  set_property(SOURCE ${CMAKE_BINARY_DIR}/galaxies.rc APPEND PROPERTY OBJECT_DEPENDS ${GALAXIES_ICON})
  # No link time in the PE header: the same sources give the same exe.
  if(MINGW)
    target_link_options(galaxies PRIVATE -Wl,--no-insert-timestamp)
  endif()
  # Notepad before Windows 10 shows a file with bare line feeds as one line.
  configure_file(${GALAXIES_PACKAGING}/windows/README.txt.in ${CMAKE_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
  # The installer's read-me, for the installed layout.
  configure_file(${GALAXIES_PACKAGING}/windows/README-installed.txt.in ${CMAKE_BINARY_DIR}/README-installed.txt @ONLY
                 NEWLINE_STYLE CRLF)
  install(TARGETS galaxies galaxies_scr RUNTIME DESTINATION .)
  install(FILES Data/Star.bmp DESTINATION Data)
  install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)
  return()
endif()
if(EMSCRIPTEN)
  return()
endif()

# Paths between the installed folders, so that the tree works under whatever prefix it is installed to.
file(RELATIVE_PATH galaxies_lib_from_bin /p/${GALAXIES_GAMES_BINDIR} /p/${GALAXIES_GAMES_LIBDIR})
file(RELATIVE_PATH galaxies_data_from_bin /p/${GALAXIES_GAMES_BINDIR} /p/${GALAXIES_GAMES_DATADIR})
file(RELATIVE_PATH galaxies_data_from_hack /p/${GALAXIES_HACK_DIR} /p/${GALAXIES_GAMES_DATADIR})
set(GALAXIES_HACK_PATH ${CMAKE_INSTALL_PREFIX}/${GALAXIES_HACK_DIR}/galaxies)
configure_file(${GALAXIES_PACKAGING}/galaxies.sh.in ${CMAKE_BINARY_DIR}/launcher/galaxies @ONLY)
# The package's control file; tools/package.sh fills in what only the built package tells: ${Arch},
# ${Installed-Size} and ${shlibs:Depends}.
configure_file(${GALAXIES_PACKAGING}/debian/control.in ${CMAKE_BINARY_DIR}/debian/control.in @ONLY)
foreach(page galaxies galaxy-frames)
  configure_file(${GALAXIES_PACKAGING}/${page}.6.in ${CMAKE_BINARY_DIR}/man/${page}.6 @ONLY)
endforeach()

install(TARGETS galaxies RUNTIME DESTINATION ${GALAXIES_GAMES_LIBDIR})
install(PROGRAMS ${CMAKE_BINARY_DIR}/launcher/galaxies DESTINATION ${GALAXIES_GAMES_BINDIR})
install(FILES Data/Star.bmp DESTINATION ${GALAXIES_GAMES_DATADIR}/Data)
if(TARGET galaxy-frames)
  # Run where there is no Data/Star.bmp, the installed tool reads the installed one.
  target_compile_definitions(galaxy-frames PRIVATE GALAXIES_FRAMES_DATA_FROM_BIN="${galaxies_data_from_bin}")
  install(TARGETS galaxy-frames RUNTIME DESTINATION ${GALAXIES_GAMES_BINDIR})
  install(FILES ${CMAKE_BINARY_DIR}/man/galaxy-frames.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endif()
if(TARGET galaxies_hack)
  # Started by the daemon in any folder, the hack finds the installed picture from its own place.
  target_compile_definitions(galaxies_hack PRIVATE GALAXIES_HACK_DATA="${galaxies_data_from_hack}")
  install(TARGETS galaxies_hack RUNTIME DESTINATION ${GALAXIES_HACK_DIR})
  install(FILES ${GALAXIES_PACKAGING}/xscreensaver/galaxies.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
  install(FILES ${GALAXIES_PACKAGING}/xscreensaver/galaxies.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers)
endif()
install(FILES ${CMAKE_BINARY_DIR}/man/galaxies.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${GALAXIES_PACKAGING}/io.github.galaxies.Galaxies.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${GALAXIES_PACKAGING}/io.github.galaxies.Galaxies.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The icon at each size a desktop asks for, each drawn for its size (tools/make-icons.sh).
foreach(side 16 24 32 48 64 128 256)
  install(FILES ${GALAXIES_PACKAGING}/icons/galaxies-${side}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${side}x${side}/apps RENAME galaxies.png)
endforeach()
