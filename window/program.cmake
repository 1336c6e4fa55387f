# The ravelko program: its entry, its start rules, its icon, and the install rules.
# Included by window/CMakeLists.txt after the window library is defined.

add_library(ravelko_launch STATIC ${CMAKE_CURRENT_LIST_DIR}/launch_rules.cpp)
target_include_directories(ravelko_launch PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(ravelko_launch PUBLIC ravelko_platform PRIVATE ravelko_warnings)
set(RAVELKO_VERSION_DEFINITION RAVELKO_VERSION="${PROJECT_VERSION}")

# The program needs the window library; until it is defined only the start rules build.
if(TARGET ravelko_window)
  add_executable(ravelko ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
  qt_add_resources(ravelko ravelko_icon
    PREFIX "/"
    BASE ${PROJECT_SOURCE_DIR}/assets
    FILES ${PROJECT_SOURCE_DIR}/assets/ravelko.svg)
  target_link_libraries(ravelko PRIVATE ravelko_window ravelko_launch ravelko_settings ravelko_callup
                                        ravelko_platform Qt6::Widgets ravelko_warnings)
  target_compile_definitions(ravelko PRIVATE ${RAVELKO_VERSION_DEFINITION})

  include(GNUInstallDirs)
  install(TARGETS ravelko RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/assets/ravelko.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/ravelko.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()
