# pavo_library(NAME dir LINK libs... [EXCLUDE regex...]): one library from every source file
# below a folder (but those matching an EXCLUDE pattern: a subfolder that is a library of
# its own). Folders glob their sources so that adding a file never needs a build-file edit.
function(pavo_library name)
  cmake_parse_arguments(ARG "" "" "LINK;PRIVATE_LINK;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  if(NOT srcs)
    # A subsystem with no sources yet still links, so that its dependents build.
    set(empty "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${empty}" "// no sources yet\n")
    set(srcs "${empty}")
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE ${ARG_PRIVATE_LINK})
  target_compile_definitions(${name} PRIVATE PAVO_RESOURCE_DIR="${PAVO_RESOURCE_DIR}")
endfunction()

# pavo_unity_by_folder(TARGET): the target's C++ files compile a folder at a time, the files of
# a folder as one unit. Most of a file's compile time goes on reading the same Qt and toolkit
# headers; in a unit they are read once: the screens' library compiles in half the time. A folder
# of more than eight files makes several units of about eight, each file's unit picked by a hash
# of its name, so that a file joining a folder moves no other file. A folder's files may share a
# unit, so names private to a file (anonymous namespaces, statics, macros) must differ within
# its folder (the compiler says so when they clash); files of other folders never meet, and a
# change rebuilds only its unit. With -DPAVO_UNITY=OFF every file compiles alone.
function(pavo_unity_by_folder target)
  if(NOT PAVO_UNITY)
    return()
  endif()
  get_target_property(srcs ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(paths "")
  set(groups "")
  foreach(src IN LISTS srcs)
    if(src MATCHES "\\.cpp$")
      cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY "${dir}" OUTPUT_VARIABLE path)
      cmake_path(GET path PARENT_PATH folder)
      file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}" "${folder}")
      string(MAKE_C_IDENTIFIER "${folder}" group)
      list(APPEND paths "${src}")
      list(APPEND groups "${group}")
      if(DEFINED count_${group})
        math(EXPR count_${group} "${count_${group}} + 1")
      else()
        set(count_${group} 1)
      endif()
    endif()
  endforeach()
  foreach(src group IN ZIP_LISTS paths groups)
    set(unit "${group}")
    if(count_${group} GREATER 8)
      math(EXPR units "(${count_${group}} + 7) / 8")
      cmake_path(GET src FILENAME name)
      string(MD5 hash "${name}")
      string(SUBSTRING "${hash}" 0 6 hash)
      math(EXPR part "0x${hash} % ${units}")
      set(unit "${group}_${part}")
    endif()
    set_source_files_properties("${src}" TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${unit}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # A test's fixture in an anonymous namespace is sound in a unit of files: GCC's warning is for
  # a header included by several units, which a file of the unit looks like to it.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# pavo_test_folder(NAME LINK libs...): one gtest executable from the *.cpp files of
# the calling folder (and of its subfolders with RECURSE, but those with a CMakeLists.txt
# of their own: a new subfolder joins without a build-file edit, and with RECURSE a folder
# whose files all stand in such subfolders makes no program until one joins); each test
# case becomes a ctest test
# (the shared main runs it offscreen, with its own home). SERIAL names (as gtest filters, e.g.
# "SipFlood.*") the cases whose outcome hangs on the processors they get: voice carried in
# real time, a flood sent at a rate, a cost measured in CPU time. ctest runs each of them
# alone, never beside the other tests.
function(pavo_test_folder name)
  cmake_parse_arguments(ARG "RUN_SERIAL;RECURSE" "TIMEOUT" "LINK;EXCLUDE;LABELS;SERIAL" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    # A subfolder with a CMakeLists.txt of its own is a test program of its own.
    file(GLOB_RECURSE own_lists RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" CONFIGURE_DEPENDS
         "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
    foreach(own_list ${own_lists})
      get_filename_component(own_folder "${own_list}" DIRECTORY)
      list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${own_folder}/")
    endforeach()
  else()
    file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  if(ARG_RECURSE AND NOT srcs)
    return()  # the glob above runs again at each build: a file that joins configures anew
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE pavo_test_support ${ARG_LINK})
  pavo_unity_by_folder(${name})
  # The test folder by an absolute path: __FILE__ may be relative (compiler caches rewrite it).
  target_compile_definitions(${name} PRIVATE PAVO_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}" PAVO_TESTS_ROOT="${CMAKE_SOURCE_DIR}/tests")
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # The offscreen platform and the resource folder are set by the shared test main.
  set(props TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    list(JOIN ARG_LABELS "\\;" labels)
    list(APPEND props LABELS "${labels}")
  endif()
  if(ARG_RUN_SERIAL)
    # Voice carried in real time, judged by what arrived: nothing else runs meanwhile.
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  if(ARG_SERIAL)
    list(JOIN ARG_SERIAL ":" serial)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${serial}" PROPERTIES ${props})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${serial}" PROPERTIES ${props} RUN_SERIAL TRUE)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
  endif()
endfunction()

# pavo_test_subfolders([EXCEPT names...]): adds every child folder of the calling folder that
# has a CMakeLists.txt (the tests mirror the folders of src/, so a new group's folder joins by
# being there).
macro(pavo_test_subfolders)
  cmake_parse_arguments(PTS "" "" "EXCEPT" ${ARGN})
  file(GLOB _pts_children RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT _pts_children)
  foreach(_pts_child ${_pts_children})
    if(NOT _pts_child IN_LIST PTS_EXCEPT AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${_pts_child}/CMakeLists.txt")
      add_subdirectory(${_pts_child})
    endif()
  endforeach()
endmacro()

# pavo_sanitizer_test(NAME KIND thread|address TARGET test-target [SHARDS n] [ARGS ...]): a
# ctest test that runs TARGET built with the sanitizer in ${CMAKE_BINARY_DIR}/sanitizer-KIND,
# with ARGS (a --gtest_filter, say). The ordinary build stays unsanitised. The sanitizer tree
# is built by one set-up test per kind (pavo_sanitizer_builds), which counts as its
# share of ctest's parallel slots and builds with that many jobs: ctest's
# parallelism and the build's add up to ctest's -j, never multiply. SHARDS splits a long
# program into n tests, NAME.1 to NAME.n, each running every n-th of its cases (gtest's
# sharding), so that they run side by side. A fresh build folder has no times of earlier
# runs: each sanitizer test then costs ctest as much as a test of several minutes (COST), so
# it starts as soon as its tree is built, not after the many short tests.
function(pavo_sanitizer_test name)
  cmake_parse_arguments(ARG "" "KIND;TARGET;TIMEOUT;SHARDS" "ARGS" ${ARGN})
  if(SANITIZE OR SANITIZE_THREAD)
    return()  # already inside a sanitizer build
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 1200)
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  set_property(GLOBAL APPEND PROPERTY PAVO_SANITIZER_TARGETS_${ARG_KIND} ${ARG_TARGET})
  foreach(shard RANGE 1 ${ARG_SHARDS})
    # The set-up test has built the program: the test does not build it again.
    set(env "QT_QPA_PLATFORM=offscreen;PAVO_RESOURCES=${PAVO_RESOURCE_DIR};PAVO_SANITIZER_PREBUILT=1")
    set(test_name ${name})
    if(ARG_SHARDS GREATER 1)
      math(EXPR index "${shard} - 1")
      set(test_name ${name}.${shard})
      list(APPEND env "GTEST_TOTAL_SHARDS=${ARG_SHARDS}" "GTEST_SHARD_INDEX=${index}")
    endif()
    add_test(NAME ${test_name}
             COMMAND "${CMAKE_SOURCE_DIR}/scripts/sanitizer-test" ${ARG_KIND}
                     "${CMAKE_BINARY_DIR}/sanitizer-${ARG_KIND}" ${ARG_TARGET} ${ARG_ARGS})
    set_tests_properties(${test_name} PROPERTIES
      TIMEOUT ${ARG_TIMEOUT}
      LABELS "sanitizer"
      FIXTURES_REQUIRED sanitizer_tree_${ARG_KIND}
      COST 300
      ENVIRONMENT "${env}")
  endforeach()
endfunction()

# The set-up tests that build each sanitizer tree's test programs (called once, after every
# folder has named its sanitizer tests).
# Both trees build at once at the start of a run with the processors this build may use
# (those `nproc` counts: what taskset or a CI runner's share leaves, not the machine's): the
# thread tree a quarter of them, the address tree the rest. The address tree's programs are some
# three and a half times the thread tree's work (from an empty compiler cache, 2,327 against 672
# job-seconds), and with half the processors each its build alone set how long a fresh machine's
# ./test took.
# -DPAVO_SANITIZER_JOBS=n gives each tree n instead.
function(pavo_sanitizer_builds)
  if(PAVO_SANITIZER_JOBS)
    set(jobs_thread ${PAVO_SANITIZER_JOBS})
    set(jobs_address ${PAVO_SANITIZER_JOBS})
  else()
    execute_process(COMMAND nproc OUTPUT_VARIABLE cores OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed OR NOT cores MATCHES "^[1-9][0-9]*$")
      cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
    endif()
    math(EXPR jobs_thread "(${cores} + 3) / 4")
    math(EXPR jobs_address "${cores} - ${jobs_thread}")
    if(jobs_address LESS 1)
      set(jobs_address 1)
    endif()
  endif()
  # The tours (the real client through X and offscreen, some 260 s each) and the router walk's
  # thirds mostly wait for the client's real time, ads turning. The address tree's build declares
  # two processors fewer than it builds with (one on four to five processors), so that ctest starts
  # the longest tests beside the builds: started only once a tree was built, the tours ended
  # ./test some five minutes after it.
  set(declared_address ${jobs_address})
  if(NOT PAVO_SANITIZER_JOBS AND jobs_address GREATER 3)
    math(EXPR declared_address "${jobs_address} - 2")
  elseif(NOT PAVO_SANITIZER_JOBS AND jobs_address GREATER 1)
    math(EXPR declared_address "${jobs_address} - 1")
  endif()
  set(declared_thread ${jobs_thread})
  foreach(kind thread address)
    get_property(targets GLOBAL PROPERTY PAVO_SANITIZER_TARGETS_${kind})
    if(NOT targets)
      continue()
    endif()
    list(REMOVE_DUPLICATES targets)
    add_test(NAME sanitizer_build_${kind}
             COMMAND "${CMAKE_SOURCE_DIR}/scripts/sanitizer-test" --build ${kind}
                     "${CMAKE_BINARY_DIR}/sanitizer-${kind}" ${jobs_${kind}} ${targets})
    # The bound only ends a build that hangs: a tree built from nothing on one processor of a
    # busy machine takes well over an hour.
    set_tests_properties(sanitizer_build_${kind} PROPERTIES
      TIMEOUT 10800
      LABELS "sanitizer"
      PROCESSORS ${declared_${kind}}
      COST 3600
      FIXTURES_SETUP sanitizer_tree_${kind})
  endforeach()
endfunction()
