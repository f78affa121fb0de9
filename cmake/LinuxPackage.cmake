# The Debian package of the native server, made by CPack from this build:
#   cpack --config build/linux/CPackConfig.cmake
# Files go where Debian puts them; dependencies come from the program's shared libraries.
include(GNUInstallDirs)

set(TAVRIX_PACKAGING ${PROJECT_SOURCE_DIR}/packaging/linux)
set(TAVRIX_PACKAGED ${CMAKE_BINARY_DIR}/packaged)
set(TAVRIX_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tavrix-server)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# A package is built for the release it is built on (its libraries' versions and names, such as
# libglib2.0-0t64 on Debian 13), so its version names that release: 2.0.0-1~deb12, 2.0.0-1~deb13.
file(STRINGS /etc/os-release TAVRIX_OS_ID REGEX "^ID=")
file(STRINGS /etc/os-release TAVRIX_OS_VERSION REGEX "^VERSION_ID=")
file(STRINGS /etc/os-release TAVRIX_OS_CODENAME REGEX "^VERSION_CODENAME=")
string(REGEX REPLACE "^[A-Z_]+=\"?([^\"]*)\"?$" "\\1" TAVRIX_OS_ID "${TAVRIX_OS_ID}")
string(REGEX REPLACE "^[A-Z_]+=\"?([^\"]*)\"?$" "\\1" TAVRIX_OS_VERSION "${TAVRIX_OS_VERSION}")
string(REGEX REPLACE "^[A-Z_]+=\"?([^\"]*)\"?$" "\\1" TAVRIX_OS_CODENAME "${TAVRIX_OS_CODENAME}")
set(TAVRIX_DEB_RELEASE 1)
if(TAVRIX_OS_ID STREQUAL "debian" AND TAVRIX_OS_VERSION MATCHES "^[0-9]+$")
  string(APPEND TAVRIX_DEB_RELEASE "~deb${TAVRIX_OS_VERSION}")
elseif(TAVRIX_OS_ID STREQUAL "ubuntu" AND TAVRIX_OS_VERSION MATCHES "^[0-9.]+$")
  string(APPEND TAVRIX_DEB_RELEASE "~ubuntu${TAVRIX_OS_VERSION}")
endif()
set(TAVRIX_DEB_VERSION ${PROJECT_VERSION}-${TAVRIX_DEB_RELEASE})
if(NOT TAVRIX_OS_CODENAME)
  set(TAVRIX_OS_CODENAME unstable)
endif()
configure_file(${TAVRIX_PACKAGING}/changelog ${TAVRIX_PACKAGED}/changelog @ONLY)

# Debian wants the manual page and the changelog compressed, without a time stamp.
foreach(page IN ITEMS ${TAVRIX_PACKAGING}/tavrix-server.1 ${TAVRIX_PACKAGED}/changelog)
  get_filename_component(name ${page} NAME)
  add_custom_command(
    OUTPUT ${TAVRIX_PACKAGED}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TAVRIX_PACKAGED}
    COMMAND gzip -9 -n -c ${page} > ${TAVRIX_PACKAGED}/${name}.gz
    DEPENDS ${page}
    VERBATIM)
endforeach()
add_custom_target(tavrix_packaged_docs ALL
  DEPENDS ${TAVRIX_PACKAGED}/tavrix-server.1.gz ${TAVRIX_PACKAGED}/changelog.gz)

# GNOME lists its windows only to a GNOME Shell extension; the package carries the variant for
# the release's GNOME Shell, which it is built for like the libraries: 42 to 44 take the
# imports.* style (Debian 12, Ubuntu before 23.10), 45 on only ES modules. The release says
# which, where a build machine without gnome-shell couldn't; TAVRIX_GNOME_SHELL_EXTENSION
# (legacy or esm) chooses for any other.
set(TAVRIX_GNOME_EXTENSION_UUID window-list@tavrix-server)
set(TAVRIX_GNOME_EXTENSION_SOURCE ${TAVRIX_PACKAGING}/gnome-shell-extension)
if((TAVRIX_OS_ID STREQUAL "debian" AND TAVRIX_OS_VERSION MATCHES "^[0-9]+$" AND
    TAVRIX_OS_VERSION LESS 13) OR
   (TAVRIX_OS_ID STREQUAL "ubuntu" AND TAVRIX_OS_VERSION VERSION_LESS 23.10))
  set(TAVRIX_GNOME_EXTENSION_DEFAULT legacy)
else()
  set(TAVRIX_GNOME_EXTENSION_DEFAULT esm)
endif()
set(TAVRIX_GNOME_SHELL_EXTENSION ${TAVRIX_GNOME_EXTENSION_DEFAULT} CACHE STRING
    "The GNOME Shell extension's variant: legacy (GNOME 42-44) or esm (45 on)")
if(TAVRIX_GNOME_SHELL_EXTENSION STREQUAL "legacy")
  set(TAVRIX_SHELL_VERSIONS "\"42\", \"43\", \"44\"")
elseif(TAVRIX_GNOME_SHELL_EXTENSION STREQUAL "esm")
  set(TAVRIX_SHELL_VERSIONS "\"45\", \"46\", \"47\", \"48\", \"49\"")
else()
  message(FATAL_ERROR "TAVRIX_GNOME_SHELL_EXTENSION is legacy or esm")
endif()
set(TAVRIX_EXTENSION_UUID ${TAVRIX_GNOME_EXTENSION_UUID})
set(TAVRIX_EXTENSION_BUILT ${TAVRIX_PACKAGED}/gnome-shell-extension)
configure_file(${TAVRIX_GNOME_EXTENSION_SOURCE}/metadata.json.in
               ${TAVRIX_EXTENSION_BUILT}/metadata.json @ONLY)
# extension.js is the shared part followed by the variant's.
set(TAVRIX_EXTENSION_PARTS ${TAVRIX_GNOME_EXTENSION_SOURCE}/window-list.js
    ${TAVRIX_GNOME_EXTENSION_SOURCE}/${TAVRIX_GNOME_SHELL_EXTENSION}/extension.js)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TAVRIX_EXTENSION_PARTS})
set(TAVRIX_EXTENSION_SCRIPT "")
foreach(part IN LISTS TAVRIX_EXTENSION_PARTS)
  file(READ ${part} text)
  string(APPEND TAVRIX_EXTENSION_SCRIPT "${text}\n")
endforeach()
file(WRITE ${TAVRIX_EXTENSION_BUILT}/extension.js "${TAVRIX_EXTENSION_SCRIPT}")
install(FILES ${TAVRIX_EXTENSION_BUILT}/metadata.json ${TAVRIX_EXTENSION_BUILT}/extension.js
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/gnome-shell/extensions/${TAVRIX_GNOME_EXTENSION_UUID})

install(TARGETS tavrix-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TAVRIX_PACKAGING}/tavrix-server.service DESTINATION lib/systemd/user)
install(FILES ${TAVRIX_PACKAGED}/tavrix-server.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TAVRIX_PACKAGING}/copyright DESTINATION ${TAVRIX_DOC_DIR})
install(FILES ${TAVRIX_PACKAGED}/changelog.gz DESTINATION ${TAVRIX_DOC_DIR}
        RENAME changelog.Debian.gz)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrix-server)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "The Tavrix Server authors <authors@tavrix-server.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remote control of the desktop from a handheld device")
# CPack puts the summary first and indents these lines itself; an empty line is a paragraph.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A handheld device on the same network finds this computer through DNS-SD,
connects over TCP and, once it has given the password, drives the desktop
(X11, wlroots compositors, GNOME and KDE on Wayland): it moves, clicks and
scrolls the pointer, types, lists and switches the open windows, starts
programs and exchanges files. On GNOME the window list needs the included
GNOME Shell extension, enabled once with
gnome-extensions enable window-list@tavrix-server.

The systemd user unit is installed but not enabled: set a password with
tavrix-server --set-password, then switch the server on with
systemctl --user enable --now tavrix-server.")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TAVRIX_DEB_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies come from the libraries the program links, through dpkg-shlibdeps with our
# own overrides (DebianDepends.cmake, run by cpack).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_TAVRIX_PROGRAM ${CMAKE_BINARY_DIR}/src/tavrix-server)
set(CPACK_TAVRIX_SHLIBS_LOCAL ${TAVRIX_PACKAGING}/shlibs.local)
set(CPACK_TAVRIX_SHLIBDEPS_DIR ${CMAKE_BINARY_DIR}/shlibdeps)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/DebianDepends.cmake)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "avahi-daemon, zenity")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/dist)
include(CPack)
