# The compiled-in data: the locale font cut from unifont at build time, every
# icon drawn from its shapes at each size the interface uses (and the
# application icon for the desktop), the generated assembly that includes every
# data file and icon whole with the small table source naming them, and the
# offline artwork makers (pictures, sounds), which only run by hand.

option(VELUMO_ASSETS_ALLOW_MISSING
  "Leave data files that do not exist yet out of the compiled-in table (with a warning)" OFF)

set(VELUMO_UNIFONT_HEX /usr/share/unifont/unifont.hex CACHE FILEPATH "unifont.hex of the unifont package")
# A sanitizer build made beside a plain one takes the plain build's generated
# files instead of drawing, cutting and speaking them again: the generators run
# unsanitized anyway, so their output is the same byte for byte. The table
# source is still compiled here, with this build's flags: under
# AddressSanitizer it marks the guard after every block unreadable.
set(VELUMO_GENERATED_FROM "" CACHE PATH "A build folder whose generated files this build uses instead of its own")
if(VELUMO_GENERATED_FROM)
  set(VELUMO_GEN_DIR ${VELUMO_GENERATED_FROM}/generated)
  foreach(generated asset_table.cpp asset_data.S)
    if(NOT EXISTS ${VELUMO_GEN_DIR}/${generated})
      message(FATAL_ERROR "VELUMO_GENERATED_FROM: ${VELUMO_GEN_DIR}/${generated} is missing; build ${VELUMO_GENERATED_FROM} first")
    endif()
  endforeach()
else()
  set(VELUMO_GEN_DIR ${CMAKE_BINARY_DIR}/generated)
endif()
set(VELUMO_FONT_DIR ${VELUMO_GEN_DIR}/assets/fonts)
set(VELUMO_ICON_DIR ${VELUMO_GEN_DIR}/icons)
set(VELUMO_APP_ICON_DIR ${VELUMO_GEN_DIR}/app-icon)

find_package(PNG REQUIRED)
# Every input is globbed with CONFIGURE_DEPENDS: a locale, theme or artwork
# file that appears later re-runs the configuration and joins the dependencies.
file(GLOB VELUMO_LOCALE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/locales/*.txt)
file(GLOB VELUMO_THEME_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/lib/kovra/themes/*.ini)
file(GLOB VELUMO_ARTWORK_FILES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/assets/*.jpg
  ${CMAKE_SOURCE_DIR}/assets/sounds/*.ogg)
list(SORT VELUMO_LOCALE_FILES)

set(VELUMO_VOICE_DIR ${VELUMO_GEN_DIR}/assets/voice)
set(VELUMO_VOICE_FILES ${VELUMO_VOICE_DIR}/clips.txt)
foreach(locale_file ${VELUMO_LOCALE_FILES})
  get_filename_component(code ${locale_file} NAME_WE)
  if(NOT code STREQUAL "index")
    list(APPEND VELUMO_VOICE_FILES ${VELUMO_VOICE_DIR}/${code}.ogg)
  endif()
endforeach()
# Everything the compiled-in tables are made from (the pictures drawn for
# every size stand behind their stamp).
set(VELUMO_ASSET_INPUTS ${VELUMO_FONT_DIR}/locales.png ${VELUMO_FONT_DIR}/locales.dat ${VELUMO_FONT_DIR}/plane.dat
    ${VELUMO_GEN_DIR}/icons.stamp ${VELUMO_VOICE_FILES} ${CMAKE_SOURCE_DIR}/tools/voice_phrases.txt
    ${VELUMO_LOCALE_FILES} ${VELUMO_THEME_FILES} ${VELUMO_ARTWORK_FILES})

pkg_check_modules(VOICE_CODEC REQUIRED IMPORTED_TARGET vorbisenc vorbisfile vorbis ogg)
if(NOT VELUMO_GENERATED_FROM)
# ---- build-time generators (host tools) ----
add_executable(gen_font ${CMAKE_SOURCE_DIR}/tools/gen_font.cpp)
target_link_libraries(gen_font PRIVATE PNG::PNG)
add_executable(gen_assets ${CMAKE_SOURCE_DIR}/tools/gen_assets.cpp)
add_executable(gen_icons ${CMAKE_SOURCE_DIR}/tools/gen_icons.cpp)
target_link_libraries(gen_icons PRIVATE PNG::PNG)
# The generators only make files: built without the sanitizers and optimised
# in every build, so a sanitizer build does not spend minutes drawing icons.
foreach(tool gen_font gen_assets gen_icons)
  target_compile_options(${tool} PRIVATE -fno-sanitize=all -O2)
  target_link_options(${tool} PRIVATE -fno-sanitize=all)
endforeach()

add_custom_command(
  OUTPUT ${VELUMO_FONT_DIR}/locales.png ${VELUMO_FONT_DIR}/locales.dat ${VELUMO_FONT_DIR}/plane.dat
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELUMO_FONT_DIR}
  COMMAND gen_font ${VELUMO_UNIFONT_HEX} ${VELUMO_FONT_DIR} ${VELUMO_LOCALE_FILES}
  DEPENDS gen_font ${VELUMO_UNIFONT_HEX} ${VELUMO_LOCALE_FILES}
  COMMENT "Cutting the locale font from unifont"
  VERBATIM)

# One stamp stands for the many pictures; the outputs named are the ones
# other rules (the install rules) pick up by name.
set(VELUMO_APP_ICON_SVG ${VELUMO_APP_ICON_DIR}/velumo.svg)
add_custom_command(
  OUTPUT ${VELUMO_GEN_DIR}/icons.stamp ${VELUMO_APP_ICON_SVG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELUMO_ICON_DIR} ${VELUMO_APP_ICON_DIR}
  COMMAND gen_icons ${VELUMO_ICON_DIR} ${VELUMO_APP_ICON_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${VELUMO_GEN_DIR}/icons.stamp
  DEPENDS gen_icons ${CMAKE_SOURCE_DIR}/tools/icon_art.h ${CMAKE_SOURCE_DIR}/tools/icon_sizes.h
  COMMENT "Drawing the icons at every size"
  VERBATIM)

# The spoken guidance: every phrase of every language rendered by espeak-ng
# and packed one Ogg Vorbis stream per language (tools/gen_voice.cpp). Only
# the build runs the synthesiser; the program plays the compiled-in clips.
# The outputs depend on nothing but the phrases, the tool and the cue sounds
# (whose loudness they match), so an ordinary rebuild does not run it again.
find_program(VELUMO_ESPEAK_NG espeak-ng)
if(NOT VELUMO_ESPEAK_NG)
  message(FATAL_ERROR "espeak-ng is needed to build the spoken guidance: bash scripts/setup.sh installs it")
endif()
# English is said by festival's US SLT HTS voice, clearer than espeak-ng's
# (Debian festival and festvox-us-slt-hts); without festival, by espeak-ng.
find_program(VELUMO_TEXT2WAVE text2wave)
if(VELUMO_TEXT2WAVE AND EXISTS /usr/share/festival/voices/us/cmu_us_slt_arctic_hts)
  set(VELUMO_VOICE_FESTIVAL ${VELUMO_TEXT2WAVE})
else()
  set(VELUMO_VOICE_FESTIVAL -)
  message(STATUS "festival's US SLT voice is missing: English is said by espeak-ng (bash scripts/setup.sh installs it)")
endif()
add_executable(gen_voice ${CMAKE_SOURCE_DIR}/tools/gen_voice.cpp)
target_link_libraries(gen_voice PRIVATE PkgConfig::VOICE_CODEC)
target_compile_options(gen_voice PRIVATE -fno-sanitize=all -O2)
target_link_options(gen_voice PRIVATE -fno-sanitize=all)
add_custom_command(
  OUTPUT ${VELUMO_VOICE_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELUMO_VOICE_DIR}
  COMMAND gen_voice ${VELUMO_ESPEAK_NG} ${VELUMO_VOICE_FESTIVAL} ${CMAKE_SOURCE_DIR}/tools/voice_phrases.txt
          ${CMAKE_SOURCE_DIR}/assets/sounds
          ${VELUMO_VOICE_DIR}
  DEPENDS gen_voice ${CMAKE_SOURCE_DIR}/tools/voice_phrases.txt ${CMAKE_SOURCE_DIR}/assets/sounds/bell.ogg
          ${CMAKE_SOURCE_DIR}/assets/sounds/breath-in.ogg ${CMAKE_SOURCE_DIR}/assets/sounds/breath-out.ogg
  COMMENT "Speaking the guidance phrases with espeak-ng and festival"
  VERBATIM)

if(VELUMO_ASSETS_ALLOW_MISSING)
  set(VELUMO_ASSETS_FLAGS --allow-missing)
else()
  set(VELUMO_ASSETS_FLAGS)
endif()
add_custom_command(
  OUTPUT ${VELUMO_GEN_DIR}/asset_table.cpp ${VELUMO_GEN_DIR}/asset_data.S
  COMMAND gen_assets ${CMAKE_SOURCE_DIR} ${VELUMO_FONT_DIR} ${VELUMO_ICON_DIR} ${VELUMO_APP_ICON_DIR}
          ${VELUMO_GEN_DIR}/asset_table.cpp ${VELUMO_GEN_DIR}/asset_data.S ${VELUMO_ASSETS_FLAGS}
  DEPENDS gen_assets ${VELUMO_ASSET_INPUTS}
  COMMENT "Generating the compiled-in file and icon tables"
  VERBATIM)
endif()

# The assembler reads every file named in asset_data.S itself (.incbin), which
# no compiler's dependency list records: the object depends on the inputs by
# name, so a changed picture or text is assembled in again even when the
# generated assembly reads the same. (No compiler cache is put in front of the
# assembler: it would key on the assembly's text alone.)
enable_language(ASM)
set_source_files_properties(${VELUMO_GEN_DIR}/asset_data.S PROPERTIES
  OBJECT_DEPENDS "${VELUMO_ASSET_INPUTS}")
add_library(velumo_assets STATIC ${VELUMO_GEN_DIR}/asset_table.cpp ${VELUMO_GEN_DIR}/asset_data.S)
target_include_directories(velumo_assets PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/lib/kovra
                                         PRIVATE ${CMAKE_SOURCE_DIR}/lib/plat)

# ---- offline artwork makers: built only when asked for, run by hand ----
#   cmake --build <dir> --target make_pictures && <dir>/make_pictures <source>/assets
find_package(JPEG)
pkg_check_modules(VORBISENC IMPORTED_TARGET vorbisenc vorbis ogg)
if(JPEG_FOUND AND EXISTS ${CMAKE_SOURCE_DIR}/tools/make_pictures.cpp)
  add_executable(make_pictures EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tools/make_pictures.cpp)
  target_link_libraries(make_pictures PRIVATE JPEG::JPEG PNG::PNG)
endif()
if(VORBISENC_FOUND AND EXISTS ${CMAKE_SOURCE_DIR}/tools/make_sounds.cpp)
  add_executable(make_sounds EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tools/make_sounds.cpp)
  target_link_libraries(make_sounds PRIVATE PkgConfig::VORBISENC)
endif()
