# SPDX-License-Identifier: MIT
# The warnings every build of the code compiles with, the desktop's and the
# web's alike. QX_WERROR makes them errors (test.sh builds with it on); it
# is off by default, so that a newer compiler's new warning does not stop a
# user's build.
option(QX_WERROR "Treat compiler warnings as errors" OFF)
add_compile_options(-Wall -Wextra -Wshadow -Wconversion)
# No multiply and add fused into one rounding: a CPU with FMA (x86-64-v3,
# every arm64) would otherwise round the sound's filters differently from
# one without, and the samples would differ by a step here and there. Every
# build gives the same samples and pictures.
add_compile_options(-ffp-contract=off)
if(QX_WERROR)
  add_compile_options(-Werror)
endif()
