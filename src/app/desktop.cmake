# The desktop game `vorlix` on SDL2, and where an installation puts it and its desktop files.
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
find_package(X11 REQUIRED)

# Gamepads as sources of keys, a library of their own so that tests drive them on SDL's virtual pads.
add_library(vorlix_desktop_pads STATIC desktop_pads.cpp)
target_include_directories(vorlix_desktop_pads PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vorlix_desktop_pads PUBLIC vorlix_pads vorlix_input SDL2::SDL2)

# The program as a library, so that a test build can run it with damaged assets.
add_library(vorlix_desktop STATIC desktop_run.cpp desktop_options.cpp desktop_keys.cpp desktop_input.cpp desktop_session.cpp
            desktop_window.cpp desktop_sound.cpp desktop_guide.cpp)
target_include_directories(vorlix_desktop PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(vorlix_desktop PRIVATE VORLIX_VERSION="${PROJECT_VERSION}")
target_link_libraries(vorlix_desktop PUBLIC vorlix_desktop_pads vorlix_script_runner vorlix_computer vorlix_demos vorlix_settings vorlix_controls vorlix_guide SDL2::SDL2 X11::X11)
# Sound: the cues played through SDL_mixer.
target_link_libraries(vorlix_desktop PUBLIC vorlix_cue_sounds SDL2_mixer::SDL2_mixer)
# Network play: hosting or joining another machine's game.
target_sources(vorlix_desktop PRIVATE desktop_net.cpp desktop_net_options.cpp desktop_online.cpp)
target_link_libraries(vorlix_desktop PUBLIC vorlix_net vorlix_online)

add_executable(vorlix desktop_main.cpp)
target_link_libraries(vorlix PRIVATE vorlix_desktop)
set_target_properties(vorlix PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

# Installation. Debian puts games in games/ rather than bin/, hence the separate directory.
include(GNUInstallDirs)
set(VORLIX_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING "Directory of the game under the prefix (Debian: games)")
# One reverse-DNS id names the desktop entry, the icons and the AppStream file alike.
set(VORLIX_APP_ID io.github.vorlix.Vorlix)
set(VORLIX_ICON_SIZES 16 24 32 48 64 128 256)
# The script runner goes beside the game: it plays saved sessions and stage solutions without a window.
install(TARGETS vorlix vorlix-script RUNTIME DESTINATION ${VORLIX_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/${VORLIX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/${VORLIX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/data/vorlix.6 ${PROJECT_SOURCE_DIR}/data/vorlix-script.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
foreach(size ${VORLIX_ICON_SIZES})
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/vorlix-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${VORLIX_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/vorlix.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${VORLIX_APP_ID}.svg)
# For the installation test, which lives in another directory scope.
string(REPLACE ";" "," icon_sizes "${VORLIX_ICON_SIZES}")
set_target_properties(vorlix PROPERTIES VORLIX_APP_ID ${VORLIX_APP_ID} VORLIX_ICON_SIZES ${icon_sizes})
