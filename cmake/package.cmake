# The Debian package (cpack -G DEB, scripts/build/package.sh): what cmake/install.cmake installs, under
# CMAKE_INSTALL_PREFIX, with the shared libraries' packages as dependencies.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME outro)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${OUTRO_MAINTAINER}")
# The programs live in bin/, not games/: Debian keeps the games section for /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-running VGA graphics show from the DOS era")
# The summary is the first line of the description; this is the rest.
set(CPACK_PACKAGE_DESCRIPTION "A short show exactly as a VGA PC of the DOS era drew it: a text-mode title
with a flickering progress bar, a 640x480 line spiral, a scrolling list of
credits, dotted wireframe globes on the 320x200 screen with 256 colours and a
CRT power-off finale. The PC's video memory, palettes, font and timer are
emulated. The show runs in a window or in a terminal; outro-render writes it
as a video, numbered frames or snapshots.")
# Depends: the packages of the libraries the programs link (dpkg-shlibdeps); ffmpeg only for videos.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
include(CPack)
