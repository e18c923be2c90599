# Installs the Debian packages Quavex builds and tests with, when missing.
# Sourced by run.sh and test.sh.
qx_packages=(build-essential cmake pkg-config libsdl2-dev libpng-dev
  nlohmann-json3-dev libcli11-dev libgtest-dev googletest libfftw3-dev clang libclang-rt-dev)
qx_test_packages=(xvfb xdotool x11-utils imagemagick)

qx_install_missing() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing missing packages: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq || true
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}
