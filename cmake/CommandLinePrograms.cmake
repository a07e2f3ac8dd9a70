# pavo_write_program_paths(<header> <root> <test target>): the programs of the build a person
# runs from the command line, derived from the build's own targets rather than kept by hand:
# every executable made under <root>'s src/, tools/, localplatform/ and bench/ (the tests'
# programs are not among them), but the web engine's page process, which only the client
# starts. Writes <header>, a map from each program's target name to its file, for the tools'
# argument tests, and makes <test target> build every program first. Called once every
# target exists (deferred to the end of the top folder).
function(pavo_program_targets dir root out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  set(programs "")
  file(RELATIVE_PATH rel "${root}" "${dir}")
  if(rel MATCHES "^(src|tools|localplatform|bench)(/|$)")
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE" AND NOT target STREQUAL "pavo-web-page")
        list(APPEND programs ${target})
      endif()
    endforeach()
  endif()
  foreach(sub IN LISTS subdirs)
    pavo_program_targets("${sub}" "${root}" more)
    list(APPEND programs ${more})
  endforeach()
  set(${out} "${programs}" PARENT_SCOPE)
endfunction()

function(pavo_write_program_paths header root test_target)
  pavo_program_targets("${root}" "${root}" programs)
  list(SORT programs)
  set(paths "")
  foreach(p IN LISTS programs)
    string(APPEND paths "    {\"${p}\", \"$<TARGET_FILE:${p}>\"},\n")
  endforeach()
  file(GENERATE OUTPUT "${header}" CONTENT
"// Generated from the build's targets (cmake/CommandLinePrograms.cmake): every program a
// person runs from the command line, by target name.
#pragma once
#include <map>
#include <string>
inline const std::map<std::string, std::string> kBuiltPrograms = {
${paths}};
inline const char* const kSourceDir = \"${root}\";
")
  add_dependencies(${test_target} ${programs})
endfunction()
