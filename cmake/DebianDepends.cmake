# Run by cpack before it packages: the Depends line from the program's shared libraries, as
# dpkg-shlibdeps gives it, with packaging/linux/shlibs.local taking precedence. That file
# relaxes libraries whose shlibs file asks for the build machine's own version although every
# version of the library has what the program uses.
if(CPACK_GENERATOR STREQUAL "DEB")
  file(REMOVE_RECURSE "${CPACK_TAVRIX_SHLIBDEPS_DIR}")
  # dpkg-shlibdeps wants a debian/control where it runs, even an empty one.
  file(MAKE_DIRECTORY "${CPACK_TAVRIX_SHLIBDEPS_DIR}/debian")
  file(WRITE "${CPACK_TAVRIX_SHLIBDEPS_DIR}/debian/control" "")
  execute_process(
    COMMAND dpkg-shlibdeps -O "-L${CPACK_TAVRIX_SHLIBS_LOCAL}" "${CPACK_TAVRIX_PROGRAM}"
    WORKING_DIRECTORY "${CPACK_TAVRIX_SHLIBDEPS_DIR}"
    OUTPUT_VARIABLE depends
    ERROR_VARIABLE errors
    RESULT_VARIABLE result
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0 OR NOT depends MATCHES "^shlibs:Depends=")
    message(FATAL_ERROR "dpkg-shlibdeps failed on ${CPACK_TAVRIX_PROGRAM}: ${errors}")
  endif()
  string(REGEX REPLACE "^shlibs:Depends=" "" CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
endif()
