# Install rules: the programs, the shipped credits, manual pages, menu entry, icons, AppStream
# metadata and licences. Files that name install paths are generated into <build>/dist/.

# Of this version, beside project(VERSION): the date of the manual pages, AppStream and changelog.
set(OUTRO_RELEASE_DATE "2026-12-23")
set(OUTRO_CHANGELOG_DATE "Wed, 23 Dec 2026 12:00:00 +0000")
set(OUTRO_MAINTAINER "The outro developers <outro@example.org>")

set(OUTRO_MANUAL_DATE "${OUTRO_RELEASE_DATE}")
# The largest start tick, as platform/tick_clock.h defines it (kTicksPerDay - 1), for the manual pages.
file(STRINGS "${CMAKE_SOURCE_DIR}/platform/tick_clock.h" ticks_per_day REGEX "kTicksPerDay = 0x[0-9A-Fa-f]+;")
string(REGEX MATCH "kTicksPerDay = (0x[0-9A-Fa-f]+)" ticks_per_day "${ticks_per_day}")
math(EXPR OUTRO_LARGEST_START_TICK "${CMAKE_MATCH_1} - 1")
set(dist_source "${CMAKE_SOURCE_DIR}/dist")
set(dist_build "${CMAKE_BINARY_DIR}/dist")

# gzip_file(SOURCE TARGET): TARGET is SOURCE compressed as Debian ships documentation (no name or
# time stamp inside, so the package is reproducible), written whole under a fresh temporary name.
function(gzip_file source target)
  add_custom_command(OUTPUT "${target}"
    COMMAND sh -c "rm -f \"$2.tmp\" && gzip -9nc \"$1\" > \"$2.tmp\" && mv \"$2.tmp\" \"$2\"" gzip_file "${source}" "${target}"
    DEPENDS "${source}" VERBATIM)
endfunction()

configure_file("${dist_source}/outro.desktop.in" "${dist_build}/outro.desktop" @ONLY)
# The screensaver: the daemon runs its programs from its own folder, where a link names outro; its
# settings tool reads the description, some desktops the screensavers/ entry.
set(OUTRO_SAVER_DIR "${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver")
set(OUTRO_SAVER_PROGRAM "${CMAKE_INSTALL_FULL_LIBEXECDIR}/xscreensaver/outro")
set(OUTRO_SAVER_CONFIG "${CMAKE_INSTALL_FULL_DATADIR}/xscreensaver/config/outro.xml")
configure_file("${dist_source}/outro.xml.in" "${dist_build}/outro.xml" @ONLY)
configure_file("${dist_source}/outro-screensaver.desktop.in" "${dist_build}/screensavers/outro.desktop" @ONLY)
file(RELATIVE_PATH saver_link_target "${CMAKE_INSTALL_FULL_LIBEXECDIR}/xscreensaver"
     "${CMAKE_INSTALL_FULL_BINDIR}/outro")
file(MAKE_DIRECTORY "${dist_build}/xscreensaver")
file(CREATE_LINK "${saver_link_target}" "${dist_build}/xscreensaver/outro" SYMBOLIC)
configure_file("${dist_source}/outro.metainfo.xml.in" "${dist_build}/outro.metainfo.xml" @ONLY)
configure_file("${dist_source}/changelog.in" "${dist_build}/changelog" @ONLY)
set(dist_outputs "${dist_build}/changelog.gz")
gzip_file("${dist_build}/changelog" "${dist_build}/changelog.gz")
foreach(page outro.6 outro-render.1)
  configure_file("${dist_source}/${page}.in" "${dist_build}/${page}" @ONLY)
  gzip_file("${dist_build}/${page}" "${dist_build}/${page}.gz")
  list(APPEND dist_outputs "${dist_build}/${page}.gz")
endforeach()

# The icon: the largest globe of the globe scene's last picture, in a square of 109 x 109 pixels with
# a thin black margin.
set(icon_picture "${CMAKE_SOURCE_DIR}/docs/stills/4-globes.png")
set(icon_sizes 48 256 512)
foreach(size IN LISTS icon_sizes)
  set(icon "${dist_build}/icons/${size}/outro.png")
  add_custom_command(OUTPUT "${icon}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${dist_build}/icons/${size}"
    COMMAND make_icon "${icon_picture}" -4 -4 109 ${size} "${icon}"
    DEPENDS make_icon "${icon_picture}" VERBATIM)
  list(APPEND dist_outputs "${icon}")
endforeach()
add_custom_target(outro_dist ALL DEPENDS ${dist_outputs})

install(TARGETS outro outro-render RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${CMAKE_SOURCE_DIR}/data/surpri~1.txt" DESTINATION "${CMAKE_INSTALL_DATADIR}/outro")
install(FILES "${dist_build}/outro.6.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${dist_build}/outro-render.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${dist_build}/outro.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${dist_build}/screensavers/outro.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications/screensavers")
install(FILES "${dist_build}/outro.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/xscreensaver/config")  # OUTRO_SAVER_CONFIG
install(FILES "${dist_build}/xscreensaver/outro" DESTINATION "${OUTRO_SAVER_DIR}")
install(FILES "${dist_build}/outro.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
foreach(size IN LISTS icon_sizes)
  install(FILES "${dist_build}/icons/${size}/outro.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
install(FILES "${dist_source}/copyright" "${CMAKE_SOURCE_DIR}/LICENSE" "${dist_source}/GPL-2"
              "${dist_build}/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")

include("${CMAKE_CURRENT_LIST_DIR}/package.cmake")
