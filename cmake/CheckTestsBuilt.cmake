# Keeps every test file of a folder in the build: a test file that no target compiles never
# runs, and nothing else would say so (a feature's test folder without a build file of its own,
# below a folder that takes in only its own files). Run as
#   cmake -DGRAPH=<link graph> -DROOT_DIR=<project root> -DTESTS=<folder below the root>
#         [-DEXCEPT=<folder;folder>] -P CheckTestsBuilt.cmake
# GRAPH is what the build compiles (ProductLinkGraph.cmake writes it at configure time, its
# paths relative to the root). The check reads the C++ files below TESTS as they stand now and
# fails, naming each, for one that no target of the build compiles. EXCEPT names folders (below
# the root) whose files this build does not compile on purpose: sample trees a check reads,
# fuzzers built by clang in projects of their own.
cmake_minimum_required(VERSION 3.25)

foreach(variable GRAPH ROOT_DIR TESTS)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()
if(NOT EXISTS "${GRAPH}")
  message(FATAL_ERROR "${GRAPH}: no link graph (configure the build first)")
endif()

file(STRINGS "${GRAPH}" compiled REGEX "^source ")
list(TRANSFORM compiled REPLACE "^source " "")
file(GLOB_RECURSE files RELATIVE "${ROOT_DIR}" "${ROOT_DIR}/${TESTS}/*.cpp" "${ROOT_DIR}/${TESTS}/*.cc")
if(files STREQUAL "")
  message(FATAL_ERROR "no test files below ${ROOT_DIR}/${TESTS}")
endif()
foreach(except IN LISTS EXCEPT)
  list(FILTER files EXCLUDE REGEX "^${except}/")
endforeach()
list(SORT files)
set(failures 0)
foreach(file IN LISTS files)
  if(NOT file IN_LIST compiled)
    message(NOTICE "${file}: no target of the build compiles it: its folder joins no test program (a folder "
                   "below one that takes in only its own files needs a CMakeLists.txt of its own)")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
list(LENGTH files nfiles)
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of ${nfiles} test file(s) below ${TESTS} are built by no target")
endif()
message(STATUS "every one of ${nfiles} test files below ${TESTS} is built")
