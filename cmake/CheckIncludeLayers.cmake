# Holds the include edges between the folders of the tree to the allowed table, so that the
# layering is a fact of the build. Run as
#   cmake -DSRC_DIR=<src> [-DROOT_DIR=<project root>] [-DOTHER_DIRS=<dir;dir>] [-DEXCEPT=<regex;regex>]
#         -P CheckIncludeLayers.cmake
# It reads every #include "..." line of the sources below SRC_DIR and below each of
# OTHER_DIRS (folders of the root besides src/: tools, bench, localplatform, tests; ROOT_DIR is
# SRC_DIR's parent unless given) but the folders of OTHER_DIRS that EXCEPT's regular
# expressions match (by their path from the root: the checks' own sample trees) and fails, naming the file, the line and the edge, for an include from one
# folder into another that the table does not allow, and for a quoted include it cannot
# place: one found under none of the include roots the build gives (below) that is not the
# header AUTOMOC writes for the file itself. Includes in angle brackets (system and library
# headers) are not ours and are not checked. A file below src/ is named by its path there,
# any other by its path from the root.
#
# A folder is a top folder of src/, except the engine, whose folders are each a layer of
# their own (engine/sip, engine/core...), ui/core_bridges (the toolkit's view functions
# of the core), and the screens: each screens/<group> is a folder of its own (with all its
# feature folders), and so are screens/common (what several groups show) and
# screens/addressbookui (the handset's own address-book screens); the files directly in
# screens/ (what every group registers with) are "screens".
# The tour's and the picture generator's code (TourAndPictureCode.cmake: tools/pavo-tour,
# tools/paint-images and the features' *TourSteps and *Pictures files beside their screens)
# are the folders "tour" and "pictures", wherever the file stands, but for two parts of the
# tour: a group's own steps beside its screens are "tour/screens/<group>", and what the steps
# share (tools/pavo-tour/steps) is "tour/steps"; outside src/, a folder is
# localplatform/<part>, tools/<tool>, bench/<benchmark> or tests/<folder> (the files directly
# in localplatform/ are "localplatform").
cmake_minimum_required(VERSION 3.25)

if(NOT SRC_DIR)
  message(FATAL_ERROR "SRC_DIR is not set")
endif()
get_filename_component(SRC_DIR "${SRC_DIR}" ABSOLUTE)
if(NOT ROOT_DIR)
  get_filename_component(ROOT_DIR "${SRC_DIR}" DIRECTORY)
endif()
get_filename_component(ROOT_DIR "${ROOT_DIR}" ABSOLUTE)
file(RELATIVE_PATH src_from_root "${ROOT_DIR}" "${SRC_DIR}")
if(src_from_root STREQUAL "" OR src_from_root MATCHES "^\\.\\.")
  message(FATAL_ERROR "SRC_DIR (${SRC_DIR}) is no folder below ROOT_DIR (${ROOT_DIR})")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/SourceFiles.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/TourAndPictureCode.cmake")

# Where a quoted include is looked for after the including file's own folder, relative to the
# project's root, as the build's include directories give them.
set(include_roots
  "${src_from_root}"  # every library of src/ (pavo_library), the client, the picture generator
  "."                 # the local platform (pavo_localplatform) and the tour's steps (pavo_tour_steps)
  "tools"             # the picture generator's Picture.h (paint-images/) and the tools' cli/
  "tools/pavo-tour"   # the tour's driver (pavo_tour_driver)
  "tools/xtest"       # the input the tour's driver sends (pavo_xtest)
  "tests")            # what the tests share (tests/support)
# The headers the build writes into the build folder rather than the tree: AUTOMOC's
# <name>.moc, which only <name>.cpp (declaring a QObject of its own) includes.
# Besides it, the headers a folder's build file writes for its own files ("folder|header"):
# the paths of the programs the tools' tests run.
set(generated_headers "tests/tools|tool_paths.h")
function(is_own_moc rel inc out)
  get_filename_component(stem "${rel}" NAME_WLE)
  get_filename_component(ext "${rel}" LAST_EXT)
  get_filename_component(folder "${rel}" DIRECTORY)
  if(ext STREQUAL ".cpp" AND inc STREQUAL "${stem}.moc")
    set(${out} TRUE PARENT_SCOPE)
  elseif("${folder}|${inc}" IN_LIST generated_headers)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Allowed edges: a folder may include itself and the folders listed after it. "ENGINE"
# stands for every folder of the engine, "SCREENS" for "screens" and every folder below it,
# "OURS_BUT_ENGINE" for every folder of the product in src/ but the engine's. An entry with an
# extension names one header (by its path below src/, or from the root for one outside it).
# PortAudio's one shared start (plain C++): under both the platform's sound output and the
# engine's sound card.
set(allow_engine/portaudio "")
set(allow_platform "engine/portaudio")
set(allow_core "platform")
set(allow_contact "core;platform")
set(allow_engine/sip "")
set(allow_engine/media "engine/portaudio")
set(allow_engine/quality "")
set(allow_engine/mediaengine "")
set(allow_engine/core "engine/sip;engine/mediaengine")
set(allow_engine/api "engine/core;engine/sip;engine/mediaengine")
set(allow_engine/conductor "engine/media;engine/mediaengine;engine/quality")
set(allow_call "ENGINE;core;platform")
set(allow_ui "platform")
# The foundation's view functions: a layer above both the toolkit and the core.
set(allow_ui/core_bridges "ui;core;platform")
# The shell never includes a screen nor the program: screens reach it through its screen catalogue.
set(allow_app "platform;core;contact;call;ui")
# The screens stand on everything below them. A group includes only itself, the common
# folders and what every group registers with, never another group (groups reach each other
# through the catalogue's links); the common folders include no group.
set(screens_base "platform;core;contact;call;ui;ui/core_bridges;app")
set(allow_screens "${screens_base}")
set(allow_screens/common "${screens_base};screens")
set(allow_screens/addressbookui "${screens_base};screens;screens/common")
set(allow_SCREEN_GROUP "${screens_base};screens;screens/common;screens/addressbookui")
# The program: its start-up registers the screens with the shell.
set(allow_client "OURS_BUT_ENGINE")

# The tour works the whole client on the demo operator: it reaches every screen group
# ("SCREENS") and the shell, reads what the services hold, listens to the voice engine's
# events through its flat interface (engine/api) and asks the demo operator (and the API
# server it answers through) what it received. Its program launches the client as the
# client's own program does (client/ClientLaunch.h), in a run folder of the local platform
# (localplatform: LocalPlatform.h); it has no sound card, so the call's voice is a tone in a
# file, played through the engine's file device (the three engine headers); its input goes
# through the X server's test extension on an Xvfb of its own (tools/xtest), and it reads its
# command line as every tool does (tools/cli). Nothing of the product includes it.
set(allow_tour "SCREENS;app;ui;ui/core_bridges;core;contact;call;platform;engine/api;localplatform/demo;localplatform/api")
list(APPEND allow_tour "client/ClientLaunch.h" "engine/conductor/conductor.h" "engine/media/file_audio_device.h"
                       "engine/media/wav_file.h" "localplatform" "tools/xtest" "tools/cli")
# What the steps share (tools/pavo-tour/steps) reaches no screen group, and a group's own steps
# (src/screens/<group>/**/<Feature>TourSteps.h|.cpp) reach that group alone, besides what every
# group may include, the shared steps and the tour's driver; what crosses the groups walks from
# tools/pavo-tour/walk. Neither includes the application delegate: the steps find the stacks
# on show and the session through the shell's links, as the screens do.
set(tour_steps_base "app;ui;ui/core_bridges;core;contact;call;platform;engine/api;localplatform;localplatform/demo;localplatform/api")
set(allow_tour/steps "${tour_steps_base};screens;screens/common;screens/addressbookui")
set(allow_TOUR_GROUP "${allow_tour/steps};tour/steps;tools/pavo-tour/TourDriver.h;tools/pavo-tour/TourSteps.h")
list(APPEND allow_tour "TOUR")

# The picture generator links nothing but Qt's painting: of the toolkit it takes the style
# sheet and the pictures' palette beside it (both header-only) alone. Nothing of the product
# includes it.
set(allow_pictures "ui/StyleSheet.h;ui/PicturePalette.h")

# The tools (tools/<tool>), each a program of its own beside the client: what each stands on.
set(allow_tools/cli "")                 # the tools' shared command line
set(allow_tools/xtest "localplatform/process")  # the Xvfb server and XTest input of the tour and the benchmarks
set(allow_tools/pavo-call "tools/cli;ENGINE")   # one call on the engine alone
set(allow_tools/pavo-direct-call "tools/cli;ENGINE;call;platform;localplatform;localplatform/process;localplatform/sip")
set(allow_tools/pavo-info "tools/cli;core;platform")
set(allow_tools/ui-gallery "tools/cli;ui;app")  # the toolkit's and the shell's views, no screen
foreach(generator emodel-table function-size pinyin_table region_data screen-habits sounds)
  set(allow_tools/${generator} "")     # generators and checks of their own, on nothing of ours
endforeach()
# The local platform the client runs against on loopback (localplatform/): its run folder
# (the files directly in it) stands on nothing of ours; the peer processes and free ports on
# the run folder; the API server on the run folder and the platform's resources (the packaged
# operator configuration it serves); the SIP side (relay, scripted peer, flood) on the
# processes and the engine's SIP stack and core; the demo operator on all three, its program
# also on the tools' command line.
set(allow_localplatform "")
set(allow_localplatform/process "localplatform")
set(allow_localplatform/api "localplatform;platform")
set(allow_localplatform/sip "localplatform;localplatform/process;ENGINE")
set(allow_localplatform/demo "localplatform;localplatform/process;localplatform/api;localplatform/sip;platform;tools/cli")

# A benchmark measures the product from outside, as a test does: any of it, the local
# platform, the tools' command line, and (driving the client as a person) the tour's driver
# and its input, what the benchmarks share (bench/support) and the tests' own helpers
# (tests/support: virtual time, pointing the client at a loopback server) rather than copies
# of them. A benchmark without a line of its own has this one.
set(allow_BENCH "ENGINE;OURS_BUT_ENGINE;localplatform;localplatform/process;localplatform/sip;localplatform/api;localplatform/demo;tools/cli;tools/xtest;tour;bench/support;tests/support")

# A test works the product from outside: it may include any of it, the tools, the local
# platform and what the tests share (tests/support). Its includes are read all the same, so
# that each is placed under the include roots the build gives.
set(allow_TESTS "ANY")

# Screen-independent flows (the sign-in sequence, the call starter, the groups' *Flow files)
# include no view: nothing of the toolkit or the shell, no screen's view or cell. What they
# show lives in a file of its own beside them.
set(flow_files "SignInOutcome;CallWrapper")
function(is_flow rel out)
  get_filename_component(base "${rel}" NAME_WE)
  if(rel MATCHES "^screens/" AND (base MATCHES "Flow$" OR base IN_LIST flow_files))
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()
function(is_view_target rel to out)
  get_filename_component(base "${rel}" NAME_WE)
  if(to MATCHES "^(ui|app)" OR (to MATCHES "^screens" AND base MATCHES "(ViewController|View|Cell)$"))
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(folder_of rel out)
  string(REPLACE "/" ";" parts "${rel}")
  list(LENGTH parts n)
  list(GET parts 0 top)
  if(top STREQUAL "engine" AND n GREATER 2)
    list(GET parts 1 sub)
    set(${out} "engine/${sub}" PARENT_SCOPE)
  elseif(top STREQUAL "ui" AND n GREATER 2 AND rel MATCHES "^ui/core_bridges/")
    set(${out} "ui/core_bridges" PARENT_SCOPE)
  elseif(top STREQUAL "screens" AND n GREATER 2)
    list(GET parts 1 sub)
    set(${out} "screens/${sub}" PARENT_SCOPE)
  else()
    set(${out} "${top}" PARENT_SCOPE)
  endif()
endfunction()

# The allowed list of a folder; a screen group without a line of its own has the groups' line,
# a benchmark the benchmarks'.
function(allowed_of from out)
  if(DEFINED allow_${from})
    set(${out} "${allow_${from}}" PARENT_SCOPE)
  elseif(from MATCHES "^screens/")
    set(${out} "${allow_SCREEN_GROUP}" PARENT_SCOPE)
  elseif(from MATCHES "^tour/screens/(.+)$")
    set(${out} "${allow_TOUR_GROUP};screens/${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(from MATCHES "^bench/")
    set(${out} "${allow_BENCH}" PARENT_SCOPE)
  elseif(from MATCHES "^tests/")
    set(${out} "${allow_TESTS}" PARENT_SCOPE)
  else()
    set(${out} "UNDEFINED" PARENT_SCOPE)
  endif()
endfunction()

# <to_file>: the included file's path below src/, empty for one outside src/; <to_path>: its
# path from the root.
function(edge_allowed from to to_file to_path out)
  set(ok FALSE)
  allowed_of("${from}" allowed)
  if(from STREQUAL to)
    set(ok TRUE)
  else()
    foreach(a IN LISTS allowed)
      if(a STREQUAL to OR (NOT to_file STREQUAL "" AND a STREQUAL to_file) OR (to_file STREQUAL "" AND a STREQUAL to_path))
        set(ok TRUE)
      elseif(a STREQUAL "ENGINE" AND to MATCHES "^engine/")
        set(ok TRUE)
      elseif(a STREQUAL "ANY")
        set(ok TRUE)
      elseif(a STREQUAL "TOUR" AND to MATCHES "^tour(/|$)")
        set(ok TRUE)
      elseif(a STREQUAL "SCREENS" AND to MATCHES "^screens(/|$)")
        set(ok TRUE)
      elseif(a STREQUAL "OURS_BUT_ENGINE" AND NOT to_file STREQUAL "" AND NOT to MATCHES "^(engine|tour$|pictures$)")
        set(ok TRUE)
      endif()
    endforeach()
  endif()
  set(${out} ${ok} PARENT_SCOPE)
endfunction()

# The folder of a file by its path from the project's root; <file> is its path below src/,
# empty for a file outside src/.
function(folder_of_path path out out_file)
  pavo_code_part("${path}" part)
  set(file "")
  if(path MATCHES "^${src_from_root}/(.*)$")
    set(file "${CMAKE_MATCH_1}")
  endif()
  set(group "")
  if(path MATCHES "^${src_from_root}/screens/([^/]+)/")
    set(group "${CMAKE_MATCH_1}")
  endif()
  if(part STREQUAL "tour" AND NOT group MATCHES "^(|common|addressbookui)$")
    # A group's own steps beside its screens: a folder of their own, which reaches that group
    # alone.
    set(folder "tour/screens/${group}")
  elseif(part STREQUAL "tour" AND path MATCHES "^tools/pavo-tour/steps/")
    set(folder "tour/steps")
  elseif(NOT part STREQUAL "")
    set(folder "${part}")
  elseif(NOT file STREQUAL "")
    folder_of("${file}" folder)
  elseif(path MATCHES "^(localplatform|tools|bench|tests)/([^/]+)/")
    set(folder "${CMAKE_MATCH_1}/${CMAKE_MATCH_2}")
  elseif(path MATCHES "^([^/]+)/")
    set(folder "${CMAKE_MATCH_1}")
  else()
    set(folder "${path}")
  endif()
  set(${out} "${folder}" PARENT_SCOPE)
  set(${out_file} "${file}" PARENT_SCOPE)
endfunction()

# Where a quoted include of a file (its folder <dir> relative to the root) is found, as the
# compiler looks: the file's own folder, then the include roots in turn. Empty when nowhere.
function(place_include dir inc out)
  foreach(root IN ITEMS "${dir}" ${include_roots})
    if(EXISTS "${ROOT_DIR}/${root}/${inc}" AND NOT IS_DIRECTORY "${ROOT_DIR}/${root}/${inc}")
      get_filename_component(abs "${ROOT_DIR}/${root}/${inc}" ABSOLUTE)
      file(RELATIVE_PATH path "${ROOT_DIR}" "${abs}")
      set(${out} "${path}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(include_line_regex "^[ \t]*#[ \t]*include[ \t]*\"")
# The line number of a file's <index>-th quoted include (from 0), for the report.
function(line_of_include path index out)
  file(READ "${path}" text)
  pavo_text_lines("${text}" lines)
  set(number 0)
  set(seen 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "${include_line_regex}")
      if(seen EQUAL index)
        set(${out} ${number} PARENT_SCOPE)
        return()
      endif()
      math(EXPR seen "${seen} + 1")
    endif()
  endforeach()
  set(${out} "?" PARENT_SCOPE)
endfunction()

# Every file read, by its path from the root; the name a report gives it.
pavo_source_files("${SRC_DIR}" sources)
set(paths "")
foreach(rel IN LISTS sources)
  list(APPEND paths "${src_from_root}/${rel}")
endforeach()
foreach(other IN LISTS OTHER_DIRS)
  pavo_source_files("${ROOT_DIR}/${other}" other_sources ROOT "${ROOT_DIR}" EXCEPT ${EXCEPT})
  foreach(rel IN LISTS other_sources)
    list(APPEND paths "${other}/${rel}")
  endforeach()
endforeach()
function(report_name path out)
  if(path MATCHES "^${src_from_root}/(.*)$")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "${path}" PARENT_SCOPE)
  endif()
endfunction()

list(LENGTH paths nfiles)
set(failures 0)
set(checked 0)
foreach(path IN LISTS paths)
  report_name("${path}" rel)
  folder_of_path("${path}" from from_file)
  allowed_of("${from}" allowed)
  if(allowed STREQUAL "UNDEFINED")
    message(NOTICE "${rel}: folder '${from}' has no line in the layering table")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  set(flow FALSE)
  if(NOT from_file STREQUAL "")
    is_flow("${from_file}" flow)
  endif()
  file(STRINGS "${ROOT_DIR}/${path}" lines ENCODING UTF-8 REGEX "${include_line_regex}")
  get_filename_component(dir "${path}" DIRECTORY)
  set(index -1)
  foreach(line IN LISTS lines)
    math(EXPR index "${index} + 1")
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" inc "${line}")
    math(EXPR checked "${checked} + 1")
    is_own_moc("${rel}" "${inc}" own_moc)
    if(own_moc)
      continue()
    endif()
    place_include("${dir}" "${inc}" target)
    if(target STREQUAL "")
      line_of_include("${ROOT_DIR}/${path}" ${index} number)
      message(NOTICE "${rel}:${number}: #include \"${inc}\" is found under none of the include roots "
                     "(the file's folder, ${src_from_root}/, the project's root, tools/ ...) and is not "
                     "the file's own AUTOMOC header")
      math(EXPR failures "${failures} + 1")
      continue()
    endif()
    folder_of_path("${target}" to to_file)
    edge_allowed("${from}" "${to}" "${to_file}" "${target}" ok)
    if(NOT ok)
      line_of_include("${ROOT_DIR}/${path}" ${index} number)
      message(NOTICE "${rel}:${number}: #include \"${inc}\" is an edge ${from} -> ${to} that the layering does not allow")
      math(EXPR failures "${failures} + 1")
    elseif(path MATCHES "^${src_from_root}/app/" AND to MATCHES "^screens/")
      # The tour's code beside the shell works the shell alone: what crosses the screen groups
      # lives in tools/pavo-tour.
      line_of_include("${ROOT_DIR}/${path}" ${index} number)
      message(NOTICE "${rel}:${number}: #include \"${inc}\" is a screen group's, and no file under app/ includes one")
      math(EXPR failures "${failures} + 1")
    elseif(from MATCHES "^tour" AND NOT path STREQUAL "tools/pavo-tour/main.cpp" AND
           target MATCHES "(^|/)app/shell/PavoClientDelegate\\.h$")
      # The tour's program launches the client; its steps know the shell by its links alone.
      line_of_include("${ROOT_DIR}/${path}" ${index} number)
      message(NOTICE "${rel}:${number}: #include \"${inc}\" is the application delegate's, and no tour step includes it")
      math(EXPR failures "${failures} + 1")
    elseif(path MATCHES "^${src_from_root}/screens/" AND target MATCHES "(^|/)app/shell/PavoClientDelegate\\.h$")
      # A screen reaches the shell through its link keys (ShellLinks.h) and the role it needs,
      # never through the application delegate.
      line_of_include("${ROOT_DIR}/${path}" ${index} number)
      message(NOTICE "${rel}:${number}: #include \"${inc}\" is the application delegate's, and no screen includes it")
      math(EXPR failures "${failures} + 1")
    endif()
    if(flow)
      is_view_target("${to_file}" "${to}" view)
      if(view)
        line_of_include("${ROOT_DIR}/${path}" ${index} number)
        message(NOTICE "${rel}:${number}: #include \"${inc}\" is a view, and a flow includes none")
        math(EXPR failures "${failures} + 1")
      endif()
    endif()
  endforeach()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) break the layering (${nfiles} files, ${checked} includes read)")
endif()
message(STATUS "layering holds: ${nfiles} files, ${checked} includes read")
