# Debian's build flags (stack protector, _FORTIFY_SOURCE, format checks,
# RELRO and BIND_NOW) from dpkg-buildflags, for the builds that make the
# program people install: Release and RelWithDebInfo on a machine that has
# dpkg-buildflags. VELUMO_DPKG_BUILDFLAGS=OFF builds without them.
#
# _FORTIFY_SOURCE replaces the C library's string and memory functions with
# checked ones, which hides from AddressSanitizer the very accesses it would
# report; the sanitizer build therefore keeps everything but that.
#
# Also runs as a script, so a test can see what a configuration would get:
#   cmake -DVELUMO_SANITIZE=ON -P cmake/debian_flags.cmake
include_guard(GLOBAL)

# Fills <prefix>_CFLAGS, _CXXFLAGS, _CPPFLAGS and _LDFLAGS; <prefix>_FOUND is
# false when dpkg-buildflags is not there.
find_program(VELUMO_DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags)
function(velumo_dpkg_buildflags prefix sanitize source_dir)
  if(NOT VELUMO_DPKG_BUILDFLAGS_PROGRAM)
    set(${prefix}_FOUND FALSE PARENT_SCOPE)
    return()
  endif()
  # Debian's defaults leave BIND_NOW out; a package that owns its build asks
  # for every hardening feature unless the builder chose otherwise.
  if(DEFINED ENV{DEB_BUILD_MAINT_OPTIONS})
    set(options "$ENV{DEB_BUILD_MAINT_OPTIONS}")
  else()
    set(options "hardening=+all")
  endif()
  foreach(var CFLAGS CXXFLAGS CPPFLAGS LDFLAGS)
    # From the source folder: the file-prefix map dpkg-buildflags writes
    # names the folder it runs in, and debug paths should not name the build's
    # place on this machine.
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=${options}
              ${VELUMO_DPKG_BUILDFLAGS_PROGRAM} --get ${var}
      WORKING_DIRECTORY ${source_dir}
      OUTPUT_VARIABLE value
      OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      set(${prefix}_FOUND FALSE PARENT_SCOPE)
      return()
    endif()
    if(sanitize)
      string(REGEX REPLACE "(^| )-D_FORTIFY_SOURCE(=[0-9]*)?" "" value "${value}")
      string(REGEX REPLACE "(^| )-U_FORTIFY_SOURCE" "" value "${value}")
      # Made without fortified calls, the sanitizer build should also not get
      # them from a compiler that turns them on by itself.
      if(var STREQUAL "CPPFLAGS")
        string(APPEND value " -U_FORTIFY_SOURCE")
      endif()
    endif()
    string(STRIP "${value}" value)
    set(${prefix}_${var} "${value}" PARENT_SCOPE)
  endforeach()
  set(${prefix}_FOUND TRUE PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT DEFINED VELUMO_SANITIZE)
    set(VELUMO_SANITIZE OFF)
  endif()
  get_filename_component(source_dir ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
  velumo_dpkg_buildflags(flags ${VELUMO_SANITIZE} ${source_dir})
  if(NOT flags_FOUND)
    message(FATAL_ERROR "dpkg-buildflags is not there")
  endif()
  foreach(var CFLAGS CXXFLAGS CPPFLAGS LDFLAGS)
    message("${var}=${flags_${var}}")
  endforeach()
  return()
endif()

option(VELUMO_DPKG_BUILDFLAGS "Release builds on Debian take dpkg-buildflags' hardening flags" ON)
set(VELUMO_HARDENED OFF)
if(VELUMO_DPKG_BUILDFLAGS AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
  velumo_dpkg_buildflags(VELUMO_DEB "${VELUMO_SANITIZE}" ${CMAKE_SOURCE_DIR})
  if(VELUMO_DEB_FOUND)
    # Ahead of the build type's own flags, so CMake's -O2/-g and the
    # project's options still decide where they differ.
    set(CMAKE_C_FLAGS "${VELUMO_DEB_CPPFLAGS} ${VELUMO_DEB_CFLAGS} ${CMAKE_C_FLAGS}")
    set(CMAKE_CXX_FLAGS "${VELUMO_DEB_CPPFLAGS} ${VELUMO_DEB_CXXFLAGS} ${CMAKE_CXX_FLAGS}")
    foreach(kind EXE SHARED MODULE)
      set(CMAKE_${kind}_LINKER_FLAGS "${VELUMO_DEB_LDFLAGS} ${CMAKE_${kind}_LINKER_FLAGS}")
    endforeach()
    set(VELUMO_HARDENED ON)
    message(STATUS "Debian build flags: ${VELUMO_DEB_CPPFLAGS} ${VELUMO_DEB_CXXFLAGS} ${VELUMO_DEB_LDFLAGS}")
  endif()
endif()
