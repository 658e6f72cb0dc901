# Every arrow points down. The shell (src/app) is the top: outside it no file
# includes a header of src/app or names one of the shell's entry points in
# code, so calls never run from a subsystem back up into the shell; a
# subsystem asks through the application record instead. The record and the
# few types it carries (src/core) are the bottom: they include nothing of
# src/ but each other. The toolkit and the platform layer (lib/) are below the
# whole program: they include nothing of src/ (the program hands them what
# they need, its compiled-in files included, through their own interfaces).
#
# Included by CMakeLists.txt, it checks the tree at configure time and adds the
# target velumo_layers, which checks it again whenever a source file changes
# (the toolkit and subsystem objects depend on it, so every build runs it).
# Run as a script it checks <VELUMO_LAYERS_ROOT>/src:
#   cmake -DVELUMO_LAYERS_ROOT=<dir> [-DVELUMO_LAYERS_STAMP=<file>] -P cmake/layers.cmake

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

function(velumo_check_layers root)
  get_filename_component(root "${root}" ABSOLUTE)
  # The shell's own functions; a forward declaration must not get round the rule.
  set(entry_points "app_init|app_frame|app_back_action|shell_refresh_texts|run_frame")
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${root}/src/*" "${root}/lib/*")
  list(SORT files)
  # The program's folders, as an include names them ("data/data.h").
  file(GLOB program_dirs LIST_DIRECTORIES true RELATIVE "${root}/src" "${root}/src/*")
  list(JOIN program_dirs "|" program_dirs)
  set(faults "")
  foreach(f IN LISTS files)
    file(RELATIVE_PATH rel "${root}" "${f}")
    if(rel MATCHES "^src/app/" OR NOT rel MATCHES "\\.(h|hh|hpp|c|cc|cpp|cxx|inc)$")
      continue()
    endif()
    if(rel MATCHES "^lib/")
      file(STRINGS "${f}" includes REGEX "^[ \t]*#[ \t]*include")
      foreach(line IN LISTS includes)
        if(line MATCHES "[<\"](\\.\\./)*(src/|(${program_dirs})/)([^\">]*)[\">]")
          string(APPEND faults "  ${rel}: the toolkit or platform layer includes the program's ${CMAKE_MATCH_2}${CMAKE_MATCH_4}\n")
        endif()
      endforeach()
      continue()
    endif()
    set(in_core FALSE)
    if(rel MATCHES "^src/core/")
      set(in_core TRUE)
    endif()
    # Read whole, with the characters a CMake list treats specially taken out,
    # so each matching line stays one list element.
    file(READ "${f}" text)
    string(REGEX REPLACE "[][;\\]" " " text "${text}")
    string(REGEX MATCHALL "[^\n]*(include|${entry_points})[^\n]*" lines "${text}")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "//.*$" "" code "${line}")
      if(code MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"](\\.\\./)*(src/)?app/([^\">]+)[\">]")
        string(APPEND faults "  ${rel}: includes the shell header app/${CMAKE_MATCH_3}\n")
      elseif(in_core AND code MATCHES "^[ \t]*#[ \t]*include[ \t]*\"(\\.\\./)*(src/)?([a-z_]+)/([^\"]+)\"")
        if(NOT CMAKE_MATCH_3 STREQUAL "core")
          string(APPEND faults "  ${rel}: the record's folder includes ${CMAKE_MATCH_3}/${CMAKE_MATCH_4}\n")
        endif()
      elseif(code MATCHES "(^|[^A-Za-z0-9_])(${entry_points})[ \t]*\\(")
        string(APPEND faults "  ${rel}: names the shell's ${CMAKE_MATCH_2}\n")
      endif()
    endforeach()
  endforeach()
  if(faults)
    message(FATAL_ERROR
      "A layer reaches up. Outside src/app no header of src/app may be included: record a "
      "request instead (app_request in core/app_state.h) and let the shell carry it out. "
      "src/core includes nothing of src/ but core/. lib/ includes nothing of src/.\n${faults}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT VELUMO_LAYERS_ROOT)
    message(FATAL_ERROR "layers.cmake: set VELUMO_LAYERS_ROOT")
  endif()
  velumo_check_layers("${VELUMO_LAYERS_ROOT}")
  if(VELUMO_LAYERS_STAMP)
    file(TOUCH "${VELUMO_LAYERS_STAMP}")
  endif()
else()
  velumo_check_layers("${CMAKE_SOURCE_DIR}")
  file(GLOB_RECURSE VELUMO_LAYER_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/*" "${CMAKE_SOURCE_DIR}/lib/*")
  set(VELUMO_LAYERS_STAMP_FILE "${CMAKE_BINARY_DIR}/layers.stamp")
  add_custom_command(
    OUTPUT "${VELUMO_LAYERS_STAMP_FILE}"
    COMMAND "${CMAKE_COMMAND}" "-DVELUMO_LAYERS_ROOT=${CMAKE_SOURCE_DIR}"
            "-DVELUMO_LAYERS_STAMP=${VELUMO_LAYERS_STAMP_FILE}" -P "${CMAKE_CURRENT_LIST_FILE}"
    DEPENDS ${VELUMO_LAYER_FILES} "${CMAKE_CURRENT_LIST_FILE}"
    COMMENT "Checking that no subsystem calls up into the shell"
    VERBATIM)
  add_custom_target(velumo_layers ALL DEPENDS "${VELUMO_LAYERS_STAMP_FILE}")
endif()
