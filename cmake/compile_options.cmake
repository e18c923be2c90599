# SPDX-License-Identifier: MIT
# The warnings every build of the code compiles with, the desktop's and the
# web's alike. QX_WERROR makes them errors (test.sh builds with it on); it
# is off by default, so that a newer compiler's new warning does not stop a
# user's build.
option(QX_WERROR "Treat compiler warnings as errors" OFF)
add_compile_options(-Wall -Wextra -Wshadow -Wconversion)
if(QX_WERROR)
  add_compile_options(-Werror)
endif()
