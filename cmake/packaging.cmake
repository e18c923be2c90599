# SPDX-License-Identifier: MIT
# The Debian packages, built by CPack from a Release build:
#   cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
#         -DBUILD_TESTING=OFF
#   cmake --build build-package && (cd build-package && cpack -G DEB)
# Its version is the project's; its library dependencies are read from the
# built programs by dpkg-shlibdeps.
set(QX_MAINTAINER "The Quavex authors <quavex@example.org>"
    CACHE STRING "The package's Maintainer field")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quavex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Quavex authors")
set(CPACK_PACKAGE_CONTACT ${QX_MAINTAINER})
set(CPACK_PACKAGE_HOMEPAGE_URL ${QX_HOMEPAGE})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

# Two packages: quavex, and quavex-video with the recorder's video module,
# which alone needs FFmpeg's libraries and libx264 (a hundred packages
# more); quavex recommends it, so apt installs it unless told not to.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL quavex)
if(QX_HAVE_VIDEO)
  list(APPEND CPACK_COMPONENTS_ALL video)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # quavex_VERSION_ARCH.deb, quavex-video_...
# Not "games": that section wants its programs in /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Directories the package shares with the system belong to it, not to us.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_QUAVEX_PACKAGE_NAME quavex)
# Each package's description: its summary line, then the extended text
# (CPack indents its lines). CPack would put one summary for all packages
# above both unless that summary is its own default, which it then leaves out.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_COMPONENT_QUAVEX_DESCRIPTION
    "self-running demonstration of a five-voice PC speaker music editor
Quavex shows a music editor for the PC speaker at work on an EGA-style
640 x 350, 16-colour screen: a built-in keystroke script enters five-voice
chords, plays them through an emulated one-bit speaker, copies columns,
changes tempo and transposition, opens the menus, shows help pages and loads
a block file, then starts over. Any key ends it. Started as quavex --edit,
the same editor is played from the keyboard: it saves and loads block and
score files safely and plays the whole score.
.
The package also holds quavex-record, which runs the same program without a
window and writes its pictures, sound, state and event log, and quavex-block,
which turns block files into readable text and back.")
if(QX_HAVE_VIDEO)
  set(CPACK_DEBIAN_QUAVEX_PACKAGE_RECOMMENDS quavex-video)
endif()

set(CPACK_DEBIAN_VIDEO_PACKAGE_NAME quavex-video)
set(CPACK_DEBIAN_VIDEO_PACKAGE_DEPENDS "quavex (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_VIDEO_DESCRIPTION
    "video output for quavex-record
The module that quavex-record loads for its --video option: the Quavex
demonstration's picture and sound as an MP4 (H.264 and AAC) or WebM (VP9 and
Opus) video, through FFmpeg's libraries and libx264. Without it the recorder
writes everything else.")

# A native package's changelog in Debian's format, pointing at CHANGELOG.md;
# each package has it and the copyright in its own documentation folder.
execute_process(COMMAND date -R -u -d ${QX_RELEASE_DATE}
                OUTPUT_VARIABLE QX_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian_changelog.in ${QX_DOC_OUT}/changelog @ONLY)
add_custom_command(OUTPUT ${QX_DOC_OUT}/changelog.gz
                   COMMAND gzip -9nfk ${QX_DOC_OUT}/changelog
                   DEPENDS ${QX_DOC_OUT}/changelog)
add_custom_target(quavex_debian_changelog ALL DEPENDS ${QX_DOC_OUT}/changelog.gz)
install(FILES ${QX_DOC_OUT}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(QX_HAVE_VIDEO)
  set(QX_VIDEO_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/quavex-video)
  install(FILES ${QX_DOC_OUT}/changelog.gz DESTINATION ${QX_VIDEO_DOCDIR} COMPONENT video)
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${QX_VIDEO_DOCDIR} RENAME copyright
          COMPONENT video)
endif()

include(CPack)
