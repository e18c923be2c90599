# SPDX-License-Identifier: MIT
# The library of one source folder, named after it: every .cpp file of the
# folder (the current source directory), with the top of the source tree as
# the include path, so that every include names its folder
# ("platform/machine/machine.h"). Extra sources (generated ones) may follow:
#   qx_folder_library(NAME [SOURCE...])
function(qx_folder_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources} ${ARGN})
  target_include_directories(${name} PUBLIC ${QX_ROOT})
endfunction()
