# SPDX-License-Identifier: MIT
# What Quavex needs from the system, as checks paired with the Debian package
# that satisfies each; sourced by run.sh and test.sh. Nothing is installed
# when every check passes, so a machine without apt works as long as the
# tools and libraries are there.
#
# Each entry is "CHECK PACKAGE", where CHECK is one of
#   cmd:NAME     a command on PATH
#   pc:MODULE    a pkg-config module
#   file:GLOB    a file (a shell pattern, for libraries without pkg-config)

# Building and running the program (run.sh): compiler, CMake, the window,
# PNG output (libpng, and zlib for the recorder's frames), the recorder's
# command line and JSON.
qx_build_needs=(
  "cmd:c++ g++"
  "cmd:make make"
  "cmd:cmake cmake"
  "cmd:pkg-config pkg-config"
  "cmd:gzip gzip"
  "pc:sdl2 libsdl2-dev"
  "pc:libpng libpng-dev"
  "pc:zlib zlib1g-dev"
  "pc:nlohmann_json nlohmann-json3-dev"
  "pc:CLI11 libcli11-dev"
)

# The recorder's videos (its video module): FFmpeg's libraries and libx264.
# Without them everything else builds, and quavex-record --video says that
# this build has no video; test.sh installs them, run.sh does not need them.
qx_video_needs=(
  "pc:libavformat libavformat-dev"
  "pc:libavcodec libavcodec-dev"
  "pc:libavutil libavutil-dev"
  "pc:x264 libx264-dev"
)

# The tests (test.sh): GoogleTest, spectra for the audio tests, clang for the
# second compiler's build and the fuzz targets, an X server, its tools and a
# window manager for the window test, picture tools, FFmpeg's tools and numpy
# for the video test, and the release checks (packages and lintian, metainfo,
# desktop entry).
qx_test_needs=(
  "pc:gtest libgtest-dev"
  "pc:fftw3 libfftw3-dev"
  "cmd:clang++ clang"
  "cmd:clang-format clang-format"
  "file:/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a libclang-rt-dev"
  "pc:x11 libx11-dev"
  "cmd:xvfb-run xvfb"
  "cmd:xdotool xdotool"
  "cmd:xwininfo x11-utils"
  # a window manager, for the window's full screen
  "cmd:openbox openbox"
  # identify rather than convert: a machine may have a convert that is not ImageMagick's.
  "cmd:identify imagemagick"
  "cmd:ffprobe ffmpeg"
  "file:/usr/lib/python3/dist-packages/numpy/__init__.py python3-numpy"
  "cmd:dpkg-deb dpkg"
  "cmd:dpkg-shlibdeps dpkg-dev"
  "cmd:lintian lintian"
  "cmd:file file"
  "cmd:man man-db"
  "cmd:appstreamcli appstream"
  "cmd:desktop-file-validate desktop-file-utils"
)

# The web page and its test (test.sh, ./run.sh web): Debian's emscripten with
# the acorn it needs, a node for emcc's tools, chromium for the browser test,
# and the Python modules of its driver for /usr/bin/python3.
qx_web_needs=(
  "cmd:emcc emscripten"
  "file:/usr/share/nodejs/acorn/package.json node-acorn"
  "cmd:node nodejs"
  "file:/usr/bin/chromium chromium"
  "file:/usr/bin/python3 python3"
  "file:/usr/lib/python3/dist-packages/websocket/__init__.py python3-websocket"
  "file:/usr/lib/python3/dist-packages/numpy/__init__.py python3-numpy"
)

# True when the check passes on this machine.
qx_check() {
  local check="$1"
  case "$check" in
    cmd:*) command -v "${check#cmd:}" >/dev/null 2>&1 ;;
    pc:*) command -v pkg-config >/dev/null 2>&1 && pkg-config --exists "${check#pc:}" ;;
    file:*) compgen -G "${check#file:}" >/dev/null ;;
    *) echo "deps.sh: unknown check '$check'" >&2; return 1 ;;
  esac
}

# Installs the packages of the failing checks among the entries given; with no
# apt-get on the machine, names them and fails instead.
qx_install_missing() {
  local missing=() entry
  for entry in "$@"; do
    qx_check "${entry%% *}" || missing+=("${entry#* }")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if ! command -v apt-get >/dev/null 2>&1; then
    echo "Missing (Debian package names): ${missing[*]}" >&2
    echo "Install them, or what provides them on this system, and run again." >&2
    return 1
  fi
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq || true
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}
