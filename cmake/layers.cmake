# Every arrow points down. The shell (src/app) is the top: outside it no file
# includes a header of src/app or names one of the shell's entry points in
# code, so calls never run from a subsystem back up into the shell; a
# subsystem asks through the application record instead. The record and the
# few types it carries (src/core) are the bottom: they include nothing of
# src/ but each other. The toolkit and the platform layer (lib/) are below the
# whole program: they include nothing of src/ (the program hands them what
# they need, its compiled-in files included, through their own interfaces).
# Only the platform layer (lib/plat) sees SDL.
#
# Between the two ends the program's folders stand in the order below: a
# folder includes its own headers and those of folders on lower lines, never
# one on its own line or above. A declaration does not get round the order:
# no file declares by hand (struct X; or a function's or variable's
# prototype) a type or name that a folder it may not include defines in its
# headers.
#
# Included by CMakeLists.txt, it checks the tree at configure time and adds the
# target velumo_layers, which checks it again whenever a source file changes
# (the toolkit and subsystem objects depend on it, so every build runs it).
# Run as a script it checks <VELUMO_LAYERS_ROOT>/src:
#   cmake -DVELUMO_LAYERS_ROOT=<dir> [-DVELUMO_LAYERS_STAMP=<file>] -P cmake/layers.cmake

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

# The program's folders, lowest first; folders on one line are side by side
# and include nothing of each other. A new folder takes its place here.
set(VELUMO_LAYER_ORDER
  "core"
  "assets bus locale"
  "data speech"
  "desktop"
  "history session"
  "remind"
  "tables"
  "transfer"
  "settings"
  "tutorial"
  "app")
# Arrows that run up today, each with the reason it still stands; the files
# move and the line goes. A pair is "lower>upper".
set(VELUMO_LAYER_EXCEPTIONS
  # The history reads table files with the tables' parser (tables/table_plan.h),
  # which belongs to the store beside data/table_files.cpp.
  "history>tables"
  # Reminders are written in the language the settings file names.
  "remind>settings")

# Inside velumo_check_layers, for the file of folder `dir` at `rank`: whether
# it may include (and so declare from) folder `target`, into allowed_out. A
# folder may use its own and every lower one.
macro(velumo_layer_allows target allowed_out)
  set(${allowed_out} FALSE)
  if("${target}" STREQUAL "${dir}")
    set(${allowed_out} TRUE)
  elseif(DEFINED rank_${target} AND rank_${target} LESS rank)
    set(${allowed_out} TRUE)
  elseif(dir AND "${dir}>${target}" IN_LIST VELUMO_LAYER_EXCEPTIONS)
    set(${allowed_out} TRUE)
  endif()
endmacro()

function(velumo_check_layers root)
  get_filename_component(root "${root}" ABSOLUTE)
  # The shell's own functions; a forward declaration must not get round the rule.
  set(entry_points "app_init|app_frame|app_back_action|shell_refresh_texts|run_frame")
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${root}/src/*" "${root}/lib/*")
  list(SORT files)
  # The program's folders, as an include names them ("data/data.h").
  file(GLOB program_dirs LIST_DIRECTORIES true RELATIVE "${root}/src" "${root}/src/*")
  set(faults "")
  set(level 0)
  foreach(row IN LISTS VELUMO_LAYER_ORDER)
    string(REPLACE " " ";" row "${row}")
    foreach(dir IN LISTS row)
      set(rank_${dir} ${level})
    endforeach()
    math(EXPR level "${level} + 1")
  endforeach()
  foreach(dir IN LISTS program_dirs)
    if(NOT DEFINED rank_${dir})
      string(APPEND faults "  src/${dir}: a folder the layer order in cmake/layers.cmake does not place\n")
    endif()
  endforeach()
  list(JOIN program_dirs "|" program_dirs_re)

  # The source files, each read whole with the characters a CMake list treats
  # specially taken out, so each line stays one list element; and what every
  # folder's headers define (types) and declare (functions and variables at
  # the left margin), so a hand-made declaration elsewhere can be traced.
  set(sources "")
  foreach(f IN LISTS files)
    file(RELATIVE_PATH rel "${root}" "${f}")
    if(NOT rel MATCHES "\\.(h|hh|hpp|c|cc|cpp|cxx|inc)$")
      continue()
    endif()
    list(APPEND sources "${rel}")
    file(READ "${f}" text)
    # A semicolon stands as a backquote, which the code does not use.
    string(REGEX REPLACE "[][\\]" " " text "${text}")
    string(REPLACE ";" "`" text "${text}")
    string(REGEX REPLACE "//[^\n]*" "" code "${text}")
    set(code_${rel} "\n${code}")
    set(text_${rel} "${text}")
    if(rel MATCHES "^src/([a-z_]+)/.*\\.(h|hh|hpp)$")
      set(dir "${CMAKE_MATCH_1}")
      string(REGEX MATCHALL "(struct|class|union|enum)[ \t]+[A-Za-z_][A-Za-z0-9_]*[^`{(\n]*{" defs "${code}")
      foreach(def IN LISTS defs)
        if(def MATCHES "^(struct|class|union|enum)[ \t]+(class[ \t]+|struct[ \t]+)?([A-Za-z_][A-Za-z0-9_]*)")
          list(APPEND type_${CMAKE_MATCH_3} "${dir}")
        endif()
      endforeach()
      string(REGEX MATCHALL "\n[A-Za-z_][^\n]*" lines "\n${code}")
      foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        if(line MATCHES "^(return|typedef|using|namespace|template|struct|class|enum|union|friend|static_assert|static)[^A-Za-z0-9_]")
          continue()
        endif()
        # (One pattern to an if: an if evaluates every one, and the last sets the match.)
        set(name "")
        if(line MATCHES "^[A-Za-z_][^(=`{}]*[ \t*&]([A-Za-z_][A-Za-z0-9_]*)[ \t]*\\(")
          set(name "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^extern[ \t][^(=`{}]*[ \t*&]([A-Za-z_][A-Za-z0-9_]*)[ \t]*`")
          set(name "${CMAKE_MATCH_1}")
        endif()
        if(name)
          list(APPEND name_${name} "${dir}")
        endif()
      endforeach()
    endif()
  endforeach()

  foreach(rel IN LISTS sources)
    set(text "${text_${rel}}")
    set(code "${code_${rel}}")
    # The folder's place in the order: the toolkit and platform below everything.
    set(dir "")
    set(rank -1)
    if(rel MATCHES "^src/([a-z_]+)/")
      set(dir "${CMAKE_MATCH_1}")
      if(NOT DEFINED rank_${dir})
        continue() # named above as unplaced
      endif()
      set(rank ${rank_${dir}})
    endif()

    string(REGEX MATCHALL "[^\n]*include[^\n]*" includes "${code}")
    foreach(line IN LISTS includes)
      if(NOT line MATCHES "^[ \t]*#[ \t]*include")
        continue()
      endif()
      if(NOT rel MATCHES "^lib/plat/" AND line MATCHES "[<\"](SDL2/)?(SDL[A-Za-z0-9_]*\\.h)[\">]")
        string(APPEND faults "  ${rel}: includes SDL's ${CMAKE_MATCH_1}${CMAKE_MATCH_2}, which only lib/plat may see\n")
      elseif(rel MATCHES "^lib/")
        if(line MATCHES "[<\"](\\.\\./)*(src/|(${program_dirs_re})/)([^\">]*)[\">]")
          string(APPEND faults "  ${rel}: the toolkit or platform layer includes the program's ${CMAKE_MATCH_2}${CMAKE_MATCH_4}\n")
        endif()
      elseif(dir STREQUAL "app")
      elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"](\\.\\./)*(src/)?app/([^\">]+)[\">]")
        string(APPEND faults "  ${rel}: includes the shell header app/${CMAKE_MATCH_3}\n")
      elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"(\\.\\./)*(src/)?([a-z_]+)/([^\"]+)\"")
        set(target "${CMAKE_MATCH_3}")
        set(header "${CMAKE_MATCH_4}")
        velumo_layer_allows("${target}" allowed)
        if(dir STREQUAL "core" AND NOT allowed)
          string(APPEND faults "  ${rel}: the record's folder includes ${target}/${header}\n")
        elseif(NOT allowed)
          string(APPEND faults "  ${rel}: includes ${target}/${header}, but ${dir} stands below ${target} in the layer order\n")
        endif()
      endif()
    endforeach()

    if(dir STREQUAL "app")
      continue()
    endif()
    if(NOT rel MATCHES "^lib/")
      string(REGEX MATCHALL "[^\n]*(${entry_points})[^\n]*" lines "${code}")
      foreach(line IN LISTS lines)
        if(line MATCHES "(^|[^A-Za-z0-9_])(${entry_points})[ \t]*\\(")
          string(APPEND faults "  ${rel}: names the shell's ${CMAKE_MATCH_2}\n")
        endif()
      endforeach()
    endif()

    # Types declared without their header.
    string(REGEX MATCHALL "\n[ \t]*(struct|class|union|enum)[ \t]+(class[ \t]+|struct[ \t]+)?[A-Za-z_][A-Za-z0-9_]*[ \t]*(:[^`{\n]*)?`" decls "${code}")
    foreach(decl IN LISTS decls)
      string(REGEX MATCH "(struct|class|union|enum)[ \t]+(class[ \t]+|struct[ \t]+)?([A-Za-z_][A-Za-z0-9_]*)" decl "${decl}")
      set(type "${CMAKE_MATCH_3}")
      velumo_layer_declares("${type_${type}}" "struct ${type}")
    endforeach()
    # Functions and variables declared by hand at the left margin.
    string(REGEX MATCHALL "\n[A-Za-z_][^\n]*" lines "${code}")
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      if(line MATCHES "^(return|typedef|using|namespace|template|struct|class|enum|union|friend|static_assert|static)[^A-Za-z0-9_]"
         OR line MATCHES "{")
        continue()
      endif()
      set(name "")
      if(line MATCHES "^[A-Za-z_][^(=`{}]*[ \t*&]([A-Za-z_][A-Za-z0-9_]*)[ \t]*\\([^{]*\\)[^{]*`$")
        set(name "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^extern[ \t][^(=`{}]*[ \t*&]([A-Za-z_][A-Za-z0-9_]*)[ \t]*`$")
        set(name "${CMAKE_MATCH_1}")
      endif()
      if(name)
        velumo_layer_declares("${name_${name}}" "${name}")
      endif()
    endforeach()
  endforeach()

  if(faults)
    list(JOIN VELUMO_LAYER_ORDER " < " order)
    message(FATAL_ERROR
      "A layer reaches up. Outside src/app no header of src/app may be included: record a "
      "request instead (app_request in core/app_state.h) and let the shell carry it out. "
      "src/core includes nothing of src/ but core/. lib/ includes nothing of src/, and only "
      "lib/plat includes SDL. The program's folders include only folders below them "
      "(${order}; cmake/layers.cmake), and declare nothing by hand that a folder above "
      "them defines.\n${faults}")
  endif()
endfunction()

# Inside velumo_check_layers: a declaration of `what` made here, while the
# headers of the folders listed in `owners` define or declare it too, is a
# fault when one of those folders may not be included from here (the same
# name in a folder of its own and one above it is the tie hidden).
macro(velumo_layer_declares owners what)
  set(_above "")
  foreach(_owner ${owners})
    velumo_layer_allows("${_owner}" _ok)
    if(NOT _ok AND NOT _above)
      set(_above "${_owner}")
    endif()
  endforeach()
  if(_above)
    string(APPEND faults "  ${rel}: declares ${what}, which ${_above}/ above it in the layer order defines: a declaration made by hand hides a tie up\n")
  endif()
endmacro()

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
    COMMENT "Checking that every include and declaration points down the layers"
    VERBATIM)
  add_custom_target(velumo_layers ALL DEPENDS "${VELUMO_LAYERS_STAMP_FILE}")
endif()
