# What the source checks (CheckIncludeLayers.cmake, CheckTypedSettings.cmake,
# CheckOneNetworkClient.cmake) share, in script mode:
#   pavo_source_files(<dir> <out> [EXCEPT <regex>...] [ROOT <root>])
#                                   the C and C++ files below <dir>, relative to it and sorted,
#                                   but those in a folder that one of EXCEPT's regular
#                                   expressions matches, from the start, by its path below
#                                   <dir> (below <root>, when given: a check's exceptions
#                                   named from the project's root); no file at all below <dir>
#                                   is an error, so that a check pointed at the wrong folder
#                                   fails rather than pass on nothing
#   pavo_text_lines(<text> <out>)   <text> as a list of its lines, the first item line 1; the
#                                   characters CMake reads as list syntax (; [ ] \) stand as
#                                   <semicolon>, <open>, <close> and <backslash>
function(pavo_source_files dir out)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "ROOT" "EXCEPT")
  file(GLOB_RECURSE sources RELATIVE "${dir}" "${dir}/*.h" "${dir}/*.hpp" "${dir}/*.c" "${dir}/*.cc"
       "${dir}/*.cpp")
  if(sources STREQUAL "")
    message(FATAL_ERROR "no sources below ${dir}")
  endif()
  set(prefix "")
  if(ARG_ROOT)
    file(RELATIVE_PATH prefix "${ARG_ROOT}" "${dir}")
    if(NOT prefix STREQUAL "")
      string(APPEND prefix "/")
    endif()
  endif()
  set(kept "")
  foreach(rel IN LISTS sources)
    set(skipped FALSE)
    foreach(except IN LISTS ARG_EXCEPT)
      if("${prefix}${rel}" MATCHES "^${except}/")
        set(skipped TRUE)
        break()
      endif()
    endforeach()
    if(NOT skipped)
      list(APPEND kept "${rel}")
    endif()
  endforeach()
  list(SORT kept)
  set(${out} "${kept}" PARENT_SCOPE)
endfunction()

function(pavo_text_lines text out)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<open>" text "${text}")
  string(REPLACE "]" "<close>" text "${text}")
  string(REPLACE "\\" "<backslash>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()
