# Package helpers shared by the scripts. Installs Debian packages only when
# they are missing, as root (or through sudo when not root).

# True when every named package (name or name:arch) is installed.
packages_installed() {
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || return 1
  done
}

_as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

_apt_updated=0
_apt_update_once() {
  if [ "$_apt_updated" -eq 0 ]; then
    _as_root apt-get update -qq
    _apt_updated=1
  fi
}

# Installs those of the named packages that are missing.
ensure_packages() {
  local missing=() package
  for package in "$@"; do
    packages_installed "$package" || missing+=("$package")
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  _apt_update_once
  _as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}

# Adds the i386 architecture when it is not there yet.
ensure_i386_architecture() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    _as_root dpkg --add-architecture i386
    _apt_updated=0
  fi
}

# What the Windows build needs: the MinGW-w64 cross compilers and binutils,
# googletest's sources (the build configures the Wine tests) and
# stb_image_write for the tools, zlib for the self-test's report (linked
# statically) and unzip, which reads the report back in the tests.
ensure_win32_build_packages() {
  ensure_packages cmake make g++-mingw-w64-i686 binutils-mingw-w64-i686 googletest libstb-dev \
    libz-mingw-w64-dev unzip
}

# What the Windows build and its runs under Wine need: the build's packages,
# 32-bit Wine, a virtual X server and Mesa's 32-bit drivers for the Direct3D
# runtime.
ensure_win32_packages() {
  ensure_win32_build_packages
  ensure_i386_architecture
  ensure_packages wine wine32:i386 xvfb xauth libgl1-mesa-dri:i386
}

# What the Direct3D 8 runtimes beside Wine's own need: 32-bit Vulkan and
# Mesa's lavapipe, the CPU driver DXVK runs on here.
ensure_win32_runtime_packages() {
  ensure_i386_architecture
  ensure_packages mesa-vulkan-drivers:i386 libvulkan1:i386
}
