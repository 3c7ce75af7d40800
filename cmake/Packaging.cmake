# Installation layout and packages of Brisolt itself.
#
# `cmake --install build [--prefix P]` installs the Linux layout:
#   P/bin/brisolt-build
#   P/lib/brisolt/brisolt-engine.exe     (the builder looks in ../lib/brisolt)
#   P/share/brisolt/messages/*.txt       (the English table, a template for translations)
#   P/share/doc/brisolt/                 (docs and examples)
# CPack makes from it the Debian package brisolt_<version>_amd64.deb, and
# from the "windows" component the zip brisolt-<version>-windows-x64.zip:
# brisolt-build.exe with the engine beside it, docs/, messages/, examples/.
# The version is the engine's: a builder writes payloads for that engine.
file(STRINGS "${BRISOLT_SOURCE_DIR}/installer/PayloadFormat.h" version_line
  REGEX "kEngineVersion\\[\\] = \"[0-9.]+\"")
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" BRISOLT_VERSION "${version_line}")
if(NOT BRISOLT_VERSION)
  message(FATAL_ERROR "the engine version was not found in installer/PayloadFormat.h")
endif()

set(engine "${BRISOLT_BIN_DIR}/brisolt-engine.exe")
set(doc_files "${BRISOLT_SOURCE_DIR}/README.md")

# --- the Linux layout (the default component) -----------------------------------
install(TARGETS brisolt-build RUNTIME DESTINATION bin COMPONENT linux)
if(BRISOLT_WINDOWS)
  install(PROGRAMS "${engine}" DESTINATION lib/brisolt COMPONENT linux)
endif()
install(DIRECTORY "${BRISOLT_SOURCE_DIR}/builder/messages/" DESTINATION share/brisolt/messages COMPONENT linux)
install(DIRECTORY "${BRISOLT_SOURCE_DIR}/docs/" DESTINATION share/doc/brisolt COMPONENT linux)
install(FILES ${doc_files} DESTINATION share/doc/brisolt COMPONENT linux)
# A kit unpacked into the SDK example to build its installer is not sent along.
install(DIRECTORY "${BRISOLT_SOURCE_DIR}/examples/" DESTINATION share/doc/brisolt/examples COMPONENT linux
  PATTERN "brisolt-sdk/kit" EXCLUDE)

# --- the Windows kit (only for the zip) ------------------------------------------
if(BRISOLT_WINDOWS AND BRISOLT_WINDOWS_BUILDER)
  install(PROGRAMS "${BRISOLT_BIN_DIR}/brisolt-build.exe" "${engine}" DESTINATION .
    COMPONENT windows EXCLUDE_FROM_ALL)
  install(DIRECTORY "${BRISOLT_SOURCE_DIR}/builder/messages/" DESTINATION messages
    COMPONENT windows EXCLUDE_FROM_ALL)
  install(DIRECTORY "${BRISOLT_SOURCE_DIR}/docs/" DESTINATION docs COMPONENT windows EXCLUDE_FROM_ALL)
  install(FILES ${doc_files} DESTINATION docs COMPONENT windows EXCLUDE_FROM_ALL)
  install(DIRECTORY "${BRISOLT_SOURCE_DIR}/examples/" DESTINATION examples COMPONENT windows EXCLUDE_FROM_ALL
    PATTERN "brisolt-sdk/kit" EXCLUDE)
endif()

# --- packages ---------------------------------------------------------------------
set(CPACK_PACKAGE_NAME brisolt)
set(CPACK_PACKAGE_VERSION "${BRISOLT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Brisolt")
set(CPACK_PACKAGE_CONTACT "Brisolt maintainers <brisolt@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "installer engine for Windows and its builder")
set(CPACK_PACKAGE_DESCRIPTION
  "brisolt-build turns a TOML project into one self-contained setup.exe for Windows: \
the Brisolt engine with the product's files, configuration and messages in its last section.")
set(CPACK_GENERATOR "DEB;ZIP")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build/;/\\\\.git/")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_LINUX_PACKAGE_NAME brisolt)
set(CPACK_DEBIAN_LINUX_FILE_NAME "brisolt_${BRISOLT_VERSION}_amd64.deb")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "osslsigncode")

set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_WINDOWS_FILE_NAME "brisolt-${BRISOLT_VERSION}-windows-x64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)

# Each generator packs its own component.
set(CPACK_PROJECT_CONFIG_FILE "${BRISOLT_SOURCE_DIR}/cmake/PackageComponents.cmake")
include(CPack)
