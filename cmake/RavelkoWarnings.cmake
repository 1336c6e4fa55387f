# One interface target carries the warning flags of our own code; third-party headers stay outside it.
add_library(ravelko_warnings INTERFACE)
target_compile_options(ravelko_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor
  -Woverloaded-virtual -Wold-style-cast -Wimplicit-fallthrough -Werror)
