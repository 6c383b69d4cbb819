# SPDX-License-Identifier: GPL-3.0-or-later
# PENMARK_DPKG_BUILDFLAGS=ON compiles and links with the flags Debian builds its packages with,
# from dpkg-buildflags, every hardening feature on: fortified functions, stack protector,
# read-only relocations and immediate binding. scripts/package-check.sh builds the package so.
# Off by default: an everyday build needs no dpkg-dev.
option(PENMARK_DPKG_BUILDFLAGS "Compile and link with Debian's hardening flags from dpkg-buildflags"
       OFF)
if(PENMARK_DPKG_BUILDFLAGS)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT DPKG_BUILDFLAGS)
    message(FATAL_ERROR "PENMARK_DPKG_BUILDFLAGS=ON needs dpkg-buildflags (Debian package "
                        "dpkg-dev; scripts/deps.sh test installs it)")
  endif()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    # From the source folder: the flags map its path away (-ffile-prefix-map).
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${DPKG_BUILDFLAGS} --get ${kind}
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(dpkg_${kind} UNIX_COMMAND "${flags}")
  endforeach()
  message(STATUS "Debian build flags: ${dpkg_CPPFLAGS} ${dpkg_CXXFLAGS} / ${dpkg_LDFLAGS}")
  # CMake reads no CPPFLAGS: the preprocessor's flags go with the compiler's.
  add_compile_options(${dpkg_CPPFLAGS} ${dpkg_CXXFLAGS})
  add_link_options(${dpkg_LDFLAGS})
endif()
