# The ravelko program: its entry, its start rules, its icon, and the install rules.
# Included by window/CMakeLists.txt after the window library is defined.

add_library(ravelko_launch STATIC ${CMAKE_CURRENT_LIST_DIR}/launch_rules.cpp)
target_include_directories(ravelko_launch PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(ravelko_launch PUBLIC ravelko_platform PRIVATE ravelko_warnings)
