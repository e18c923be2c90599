# SPDX-License-Identifier: MIT
# The README as installed: its pictures are installed beside it (docs/*.png),
# its sample sound and video and the developers' guide (docs/HACKING.md) are
# not, so their links point at them on the project's home page at the
# release's tag.
#   cmake -DSOURCE=README.md -DOUTPUT=FILE -DBASE=URL/ -P installed_readme.cmake
file(READ ${SOURCE} text)
string(REGEX REPLACE "\\]\\((docs/[^)]+\\.(ogg|webm|md))\\)" "](${BASE}\\1)" text "${text}")
file(WRITE ${OUTPUT} "${text}")
