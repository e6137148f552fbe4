# `cpack -G DEB` in a build folder makes the Debian package of what
# cmake/Install.cmake installs, with its Depends worked out from the shared
# libraries the programs load.
set(CPACK_PACKAGE_NAME fulgrenix)
set(CPACK_PACKAGE_VENDOR "The Fulgrenix developers")
set(CPACK_PACKAGE_CONTACT "${FULGRENIX_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "photograph lightning with a webcam")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_INSTALL_DIRECTORY fulgrenix)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# No Homepage: the project has no web site.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows' classic faces; without them a stand-in face is used.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-wine)
# The long description; the summary above comes first.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Fulgrenix shows the live picture of a webcam, measures the brightness of
every frame, and when a frame reaches the level you set it saves that
frame as a numbered JPEG photo in a folder Fulgrenix on your desktop and
gives a short double beep. A gauge and a scrolling light history strip
show the level of every frame.

fulgrenix-session runs the same program without a window and prints what
it saw. fulgrenix-scan finds the lightning in a storm filmed with a phone,
an action camera or a dashcam: it saves every frame that flashes as a
photo and writes a report of the whole video.")
# The package's archives date their files from the release day, so that
# two builds of one release make the same bytes (a SOURCE_DATE_EPOCH given
# to cpack wins).
set(package_settings ${CMAKE_BINARY_DIR}/CPackSettings.cmake)
file(WRITE ${package_settings} "if(\"\$ENV{SOURCE_DATE_EPOCH}\" STREQUAL \"\")
  set(ENV{SOURCE_DATE_EPOCH} ${FULGRENIX_RELEASE_EPOCH})
endif()
")
set(CPACK_PROJECT_CONFIG_FILE ${package_settings})
include(CPack)
