# SPDX-License-Identifier: MIT
# The program's sources, for every build of it (the desktop's and the web's),
# from the source tree at QX_ROOT:
#   QX_PLATFORM_SOURCES  the machine, without any host that needs a library
#   QX_CORE_SOURCES      the program above it, without a main
file(GLOB QX_PLATFORM_SOURCES CONFIGURE_DEPENDS ${QX_ROOT}/platform/*.cpp)
list(FILTER QX_PLATFORM_SOURCES EXCLUDE REGEX "/sdl_[a-z]+\\.cpp$")
file(GLOB QX_CORE_SOURCES CONFIGURE_DEPENDS ${QX_ROOT}/core/*.cpp ${QX_ROOT}/shell/*.cpp
     ${QX_ROOT}/score/*.cpp ${QX_ROOT}/screen/*.cpp ${QX_ROOT}/sound/*.cpp ${QX_ROOT}/editing/*.cpp
     ${QX_ROOT}/files/*.cpp)
list(FILTER QX_CORE_SOURCES EXCLUDE REGEX "/shell/main\\.cpp$")
