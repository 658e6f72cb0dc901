# The names under which the optional libraries (loaded at run time, not
# linked) are asked for: the SONAME of the very library found here, so a
# build against a newer libzip (libzip.so.5) asks for that one. The loader
# falls back to the names of other known versions (lib/plat/library.cpp).
find_program(VELUMO_OBJDUMP objdump)

function(velumo_soname var libname fallback)
  find_library(_lib_${var} NAMES ${libname} NO_CACHE)
  set(soname "${fallback}")
  if(_lib_${var} AND VELUMO_OBJDUMP)
    execute_process(COMMAND ${VELUMO_OBJDUMP} -p "${_lib_${var}}" OUTPUT_VARIABLE dump ERROR_QUIET)
    if(dump MATCHES "SONAME +([^ \n]+)")
      set(soname "${CMAKE_MATCH_1}")
    endif()
  endif()
  set(${var} "${soname}" PARENT_SCOPE)
endfunction()

velumo_soname(VELUMO_SONAME_ZIP zip "libzip.so.4")
velumo_soname(VELUMO_SONAME_MIXER SDL2_mixer-2.0 "libSDL2_mixer-2.0.so.0")
velumo_soname(VELUMO_SONAME_IMAGE SDL2_image-2.0 "libSDL2_image-2.0.so.0")
message(STATUS "Optional libraries: ${VELUMO_SONAME_ZIP}, ${VELUMO_SONAME_MIXER}, ${VELUMO_SONAME_IMAGE}")
target_compile_definitions(velumo_plat PUBLIC
  VELUMO_SONAME_ZIP="${VELUMO_SONAME_ZIP}"
  VELUMO_SONAME_MIXER="${VELUMO_SONAME_MIXER}"
  VELUMO_SONAME_IMAGE="${VELUMO_SONAME_IMAGE}")
