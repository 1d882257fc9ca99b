# Packages, made by CPack from the install rules:
#
#   cmake --build BUILD --target package
#
# One kind of package for each kind of build:
#   Linux                        rtetrk_<version>_<arch>.deb, a Debian package
#   Linux, -DRTETRK_STATIC=ON    rtetrk-<version>-linux-<arch>.tar.gz, a
#                                portable archive of a static executable
#   Windows (mingw-w64)          rtetrk-<version>-win64.zip, a flat folder,
#                                with the manual page as plain text
#
# Each holds the page, rtetrk.html (the "page" component), that the build
# made or that RTETRK_PAGE names. Where the WebAssembly toolchain is
# installed, the page is built with everything else, and a package made
# without it fails; where the toolchain is missing and no RTETRK_PAGE is
# given, the package is made without the page, with a warning that says so.
#
# Included by the top-level CMakeLists.txt after its install rules.

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The rtetrk authors")
set(RTETRK_PACKAGE_CONTACT "The rtetrk authors <rtetrk@example.org>"
    CACHE STRING "The maintainer that packages name: Name <address>")
set(CPACK_PACKAGE_CONTACT "${RTETRK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "convert the routes in GDB files into tracks")
set(CPACK_PACKAGE_DESCRIPTION
"rtetrk copies a GDB file (waypoints, routes and tracks in a file beginning
with the magic MsRcf) record by record and replaces every route by a track that
follows the route's path through its link points, so that devices that draw
a route as straight lines show the route's road geometry. Everything else is
copied byte for byte. Tracks may be limited in length, split into several
tracks or simplified, and the routes may be kept beside them.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
# Packages hold stripped executables.
set(CPACK_STRIP_FILES ON)
# Directories that the installation creates are rwxr-xr-x whatever the
# umask, as packages expect.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

if(WIN32)
  # rtetrk.exe, README.md, LICENSE.txt, rtetrk.txt (the manual page as
  # plain text) and rtetrk.html (the page) side by side, with no folder
  # around them.
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(RTETRK_PACKAGE_SYSTEM win64)
  else()
    set(RTETRK_PACKAGE_SYSTEM win32)
  endif()
  set(CPACK_PACKAGE_FILE_NAME
      ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${RTETRK_PACKAGE_SYSTEM})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
elseif(RTETRK_STATIC)
  # The installation's tree in one folder named after the archive.
  set(CPACK_GENERATOR TGZ)
  string(TOLOWER ${CMAKE_SYSTEM_NAME} RTETRK_PACKAGE_SYSTEM)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${RTETRK_PACKAGE_SYSTEM}-${CMAKE_SYSTEM_PROCESSOR})
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The shared libraries' packages, as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

  # A Debian package keeps its documents in its own way: the manual page
  # and the changelog compressed with gzip -9n, the licence in a copyright
  # file. They are the "debian" component, which only this package holds;
  # the program and the page come from the "program" and "page" components
  # as everywhere.
  find_program(RTETRK_GZIP gzip)
  if(NOT RTETRK_GZIP)
    message(FATAL_ERROR "gzip is needed for the Debian package's documents")
  endif()
  set(debian_dir ${PROJECT_BINARY_DIR}/debian)
  add_custom_command(OUTPUT ${debian_dir}/rtetrk.1.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_BINARY_DIR}/doc/rtetrk.1
            ${debian_dir}/rtetrk.1
    COMMAND ${RTETRK_GZIP} -9nf ${debian_dir}/rtetrk.1
    DEPENDS ${PROJECT_BINARY_DIR}/doc/rtetrk.1
    VERBATIM)
  add_custom_command(OUTPUT ${debian_dir}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/CHANGELOG.md
            ${debian_dir}/changelog
    COMMAND ${RTETRK_GZIP} -9nf ${debian_dir}/changelog
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    VERBATIM)
  add_custom_target(rtetrk_debian_documents ALL
    DEPENDS ${debian_dir}/rtetrk.1.gz ${debian_dir}/changelog.gz)

  # The copyright file in Debian's machine-readable format, with the
  # licence's holder and text taken from LICENSE.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${license}")
  set(holder "${CMAKE_MATCH_1}")
  string(FIND "${license}" "Permission is hereby granted" start)
  string(SUBSTRING "${license}" ${start} -1 license)
  string(STRIP "${license}" license)
  string(REPLACE "\n\n" "\n.\n" license "${license}")
  string(REPLACE "\n" "\n " license "${license}")
  file(WRITE ${debian_dir}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}

Files: *
Copyright: ${holder}
License: Expat
 ${license}
")

  install(FILES ${debian_dir}/rtetrk.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT debian EXCLUDE_FROM_ALL)
  install(FILES ${debian_dir}/changelog.gz ${debian_dir}/copyright README.md
          DESTINATION ${CMAKE_INSTALL_DOCDIR}
          COMPONENT debian EXCLUDE_FROM_ALL)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL program page debian)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
endif()

include(CPack)
