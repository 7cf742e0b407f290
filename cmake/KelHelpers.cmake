# Sources of a layer are the files of its folder, so that adding a class needs no edit here.
function(kel_glob_sources out)
  set(files)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

option(KEL_WERROR "Treat compiler warnings as errors (./setup test and CI turn it on)" OFF)

function(kel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(KEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # clang's -Wall also reports the attributed sets' typed overloads, which hide the base
    # set's on purpose, and a virtual call inside typeid(), which is meant to be evaluated.
    target_compile_options(${target} PRIVATE -Wno-overloaded-virtual -Wno-potentially-evaluated-expression)
  endif()
endfunction()

# Globbed sources reach a target without a CMake edit, but automoc does not notice a new
# header by itself (its step depends on the file list only for ordering): when a target's
# files change, drop its moc time stamp so that the step runs again.
function(kel_moc_follows_sources target)
  get_target_property(sources ${target} SOURCES)
  string(REPLACE ";" "\n" content "${sources}")
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL "${content}")
    file(WRITE ${list_file} "${content}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()
