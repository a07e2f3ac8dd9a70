# What the source checks (CheckIncludeLayers.cmake, CheckTypedSettings.cmake,
# CheckOneNetworkClient.cmake) share, in script mode:
#   pavo_source_files(<dir> <out>)  the C and C++ files below <dir>, relative to it and sorted;
#                                   none at all is an error, so that a check pointed at the
#                                   wrong folder fails rather than pass on nothing
#   pavo_text_lines(<text> <out>)   <text> as a list of its lines, the first item line 1; the
#                                   characters CMake reads as list syntax (; [ ] \) stand as
#                                   <semicolon>, <open>, <close> and <backslash>
function(pavo_source_files dir out)
  file(GLOB_RECURSE sources RELATIVE "${dir}" "${dir}/*.h" "${dir}/*.hpp" "${dir}/*.c" "${dir}/*.cc"
       "${dir}/*.cpp")
  if(sources STREQUAL "")
    message(FATAL_ERROR "no sources below ${dir}")
  endif()
  list(SORT sources)
  set(${out} "${sources}" PARENT_SCOPE)
endfunction()

function(pavo_text_lines text out)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<open>" text "${text}")
  string(REPLACE "]" "<close>" text "${text}")
  string(REPLACE "\\" "<backslash>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()
