# Holds the include edges between the folders under src/ to the allowed table, so that
# the layering is a fact of the build. Run as
#   cmake -DSRC_DIR=<src> -P CheckIncludeLayers.cmake
# It reads every #include "..." line of the sources below SRC_DIR and fails, naming the
# file, the line and the edge, for an include from one folder into another that the
# table does not allow. Includes in angle brackets (system and library headers) are not
# ours and are not checked.
#
# A folder is a top folder of src/, except the engine, whose folders are each a layer of
# their own (engine/sip, engine/core...), ui/core_bridges (the toolkit's view functions
# of the core), and the screens: each screens/<group> is a folder of its own (with all its
# feature folders), and so are screens/common (what several groups show) and
# screens/addressbookui (the handset's own address-book screens); the files directly in
# screens/ (what every group registers with) are "screens".
cmake_minimum_required(VERSION 3.25)

if(NOT SRC_DIR)
  message(FATAL_ERROR "SRC_DIR is not set")
endif()

# Allowed edges: a folder may include itself and the folders listed after it. "ENGINE"
# stands for every folder of the engine, "OURS_BUT_ENGINE" for every folder but those.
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

# The allowed list of a folder; a screen group without a line of its own has the groups' line.
function(allowed_of from out)
  if(DEFINED allow_${from})
    set(${out} "${allow_${from}}" PARENT_SCOPE)
  elseif(from MATCHES "^screens/")
    set(${out} "${allow_SCREEN_GROUP}" PARENT_SCOPE)
  else()
    set(${out} "UNDEFINED" PARENT_SCOPE)
  endif()
endfunction()

function(edge_allowed from to out)
  set(ok FALSE)
  allowed_of("${from}" allowed)
  if(from STREQUAL to)
    set(ok TRUE)
  else()
    foreach(a IN LISTS allowed)
      if(a STREQUAL to)
        set(ok TRUE)
      elseif(a STREQUAL "ENGINE" AND to MATCHES "^engine/")
        set(ok TRUE)
      elseif(a STREQUAL "OURS_BUT_ENGINE" AND NOT to MATCHES "^engine")
        set(ok TRUE)
      endif()
    endforeach()
  endif()
  set(${out} ${ok} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${SRC_DIR}" "${SRC_DIR}/*.h" "${SRC_DIR}/*.hpp" "${SRC_DIR}/*.c"
     "${SRC_DIR}/*.cc" "${SRC_DIR}/*.cpp")
list(SORT sources)
set(failures 0)
set(checked 0)
foreach(rel IN LISTS sources)
  # A feature's tour steps (its TourSteps.h, and the .cpp with the tour's entry) stand beside
  # its screens but are the tour's code (tools/pavo-tour), which works the whole program.
  if(rel MATCHES "TourSteps\\.(h|cpp)$")
    continue()
  endif()
  folder_of("${rel}" from)
  allowed_of("${from}" allowed)
  if(allowed STREQUAL "UNDEFINED")
    message(NOTICE "${rel}: folder '${from}' has no line in the layering table")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  is_flow("${rel}" flow)
  file(STRINGS "${SRC_DIR}/${rel}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  get_filename_component(dir "${rel}" DIRECTORY)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" inc "${line}")
    math(EXPR checked "${checked} + 1")
    if(EXISTS "${SRC_DIR}/${inc}")
      set(target_rel "${inc}")
    elseif(EXISTS "${SRC_DIR}/${dir}/${inc}")
      # Beside the including file (or relative to it).
      get_filename_component(abs "${SRC_DIR}/${dir}/${inc}" ABSOLUTE)
      file(RELATIVE_PATH target_rel "${SRC_DIR}" "${abs}")
    else()
      # Generated or library headers in quotes are outside src/: not a layer of ours.
      continue()
    endif()
    folder_of("${target_rel}" to)
    edge_allowed("${from}" "${to}" ok)
    if(NOT ok)
      message(NOTICE "${rel}: #include \"${inc}\" is an edge ${from} -> ${to} that the layering does not allow")
      math(EXPR failures "${failures} + 1")
    endif()
    if(flow)
      is_view_target("${target_rel}" "${to}" view)
      if(view)
        message(NOTICE "${rel}: #include \"${inc}\" is a view, and a flow includes none")
        math(EXPR failures "${failures} + 1")
      endif()
    endif()
  endforeach()
endforeach()
list(LENGTH sources nfiles)
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) break the layering (${nfiles} files, ${checked} includes read)")
endif()
message(STATUS "layering holds: ${nfiles} files, ${checked} includes read")
