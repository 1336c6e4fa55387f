# ravelko_include_base(target folder...)
# Gives a library an include base of its own: a folder in the build that holds only links to the
# library's own source folders, exported as its PUBLIC include path. A file then reaches a header by
# its tree path ("callup/call_up.h") only through a library it links, so an include from a folder it
# must not reach fails to compile (scripts/check-includes.sh states the same rules for CI).
function(ravelko_include_base target)
  set(base ${CMAKE_BINARY_DIR}/include/${target})
  foreach(folder ${ARGN})
    get_filename_component(parent ${base}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${base}/${folder} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${base})
  else()
    target_include_directories(${target} PUBLIC ${base})
  endif()
endfunction()
