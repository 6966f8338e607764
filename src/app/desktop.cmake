# The desktop game `vorlix` on SDL2, and where an installation puts it and its desktop files.
find_package(SDL2 REQUIRED CONFIG)
find_package(X11 REQUIRED)

add_executable(vorlix desktop_main.cpp desktop_options.cpp desktop_keys.cpp desktop_window.cpp)
target_compile_definitions(vorlix PRIVATE VORLIX_VERSION="${PROJECT_VERSION}")
target_link_libraries(vorlix PRIVATE vorlix_core SDL2::SDL2 X11::X11)
set_target_properties(vorlix PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
