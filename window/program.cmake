# The ravelko program: its entry, its start rules, its icon, and the install rules.
# Included by window/CMakeLists.txt after the window library is defined.

# ravelko_launch: the start rules and the run without a display (no Qt).
add_library(ravelko_launch STATIC
  ${CMAKE_CURRENT_LIST_DIR}/display_choice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/headless_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/launch_rules.cpp)
target_include_directories(ravelko_launch PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(ravelko_launch
  PUBLIC ravelko_form_model ravelko_settings ravelko_callup ravelko_platform
  PRIVATE ravelko_window_rules ravelko_warnings)

# The program needs the window library; until it is defined only the start rules build.
if(TARGET ravelko_window)
  # Whether the display can be opened, looked at before Qt starts: an X11 connection (libxcb), a
  # Wayland connection (libwayland-client), or a start of another platform in a child process.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(WaylandClient REQUIRED IMPORTED_TARGET wayland-client)
  add_library(ravelko_display_probe STATIC ${CMAKE_CURRENT_LIST_DIR}/display_probe.cpp)
  target_include_directories(ravelko_display_probe PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(ravelko_display_probe
    PUBLIC ravelko_launch
    PRIVATE Qt6::Gui X11::xcb PkgConfig::WaylandClient ravelko_warnings)

  add_executable(ravelko ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
  qt_add_resources(ravelko ravelko_icon
    PREFIX "/"
    BASE ${PROJECT_SOURCE_DIR}/assets
    FILES ${PROJECT_SOURCE_DIR}/assets/ravelko.svg)
  target_link_libraries(ravelko PRIVATE ravelko_window ravelko_launch ravelko_display_probe ravelko_settings ravelko_callup
                                        ravelko_platform Qt6::Widgets ravelko_warnings)
  target_compile_definitions(ravelko PRIVATE RAVELKO_VERSION="${PROJECT_VERSION}")

  include(GNUInstallDirs)
  install(TARGETS ravelko RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/docs/man/ravelko.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/ravelko.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/org.example.Ravelko.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/ravelko.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

  # The icon also as PNG in the usual sizes, for menus and docks that do not draw SVG; drawn from
  # the SVG at build time by librsvg's rsvg-convert when it is installed.
  find_program(RAVELKO_RSVG_CONVERT rsvg-convert)
  if(RAVELKO_RSVG_CONVERT)
    set(icon_files)
    foreach(size 16 22 24 32 48 64 128 256)
      set(icon_dir ${CMAKE_BINARY_DIR}/icons/${size}x${size})
      add_custom_command(
        OUTPUT ${icon_dir}/ravelko.png
        COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
        COMMAND ${RAVELKO_RSVG_CONVERT} --width=${size} --height=${size} --output=${icon_dir}/ravelko.png
                ${PROJECT_SOURCE_DIR}/assets/ravelko.svg
        DEPENDS ${PROJECT_SOURCE_DIR}/assets/ravelko.svg
        VERBATIM)
      list(APPEND icon_files ${icon_dir}/ravelko.png)
      install(FILES ${icon_dir}/ravelko.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    add_custom_target(ravelko_png_icons ALL DEPENDS ${icon_files})
  else()
    message(STATUS "rsvg-convert not found: only the scalable icon is installed")
  endif()
endif()
