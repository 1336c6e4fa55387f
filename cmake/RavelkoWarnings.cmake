# One interface target carries the warning flags of our own code; third-party headers stay outside it.
# Warnings become errors only when asked (RAVELKO_WERROR), so a packager's compiler or flags that warn
# where ours do not still build the program.
add_library(ravelko_warnings INTERFACE)
target_compile_options(ravelko_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor
  -Woverloaded-virtual -Wold-style-cast -Wimplicit-fallthrough)
if(RAVELKO_WERROR)
  target_compile_options(ravelko_warnings INTERFACE -Werror)
endif()
# GCC 12's -Wrestrict reports overlaps inside libstdc++'s std::string that cannot happen (GCC bug
# 105329, fixed in GCC 13), first at -O3 in Release builds; its reports there say nothing of our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(ravelko_warnings INTERFACE -Wno-restrict)
endif()
