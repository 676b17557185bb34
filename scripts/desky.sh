# The small boards scripts/cross, scripts/package and scripts/bench-cross
# build for, sourced by them (bash).
#   deska NAME: sets arch (Debian's name, the packages' suffix), triplet (the
#   cross toolchain's) and qemu (its user-mode emulator) for NAME, the
#   board's name in build/cross-NAME and cmake/cross-NAME.cmake; exits 2 with
#   the usage `pouziti` on another NAME.
#   priprav_desku: installs the cross toolchain, qemu-user and the board's
#   libraries from the multiarch archive, when something is missing.
deska() {
  case "${1:-}" in
    aarch64) arch=arm64; triplet=aarch64-linux-gnu; qemu=qemu-aarch64 ;;
    armhf) arch=armhf; triplet=arm-linux-gnueabihf; qemu=qemu-arm ;;
    *) echo "usage: ${pouziti:-$0 aarch64|armhf}" >&2; exit 2 ;;
  esac
}

priprav_desku() {
  local packages=(crossbuild-essential-$arch qemu-user cmake ninja-build pkg-config lld python3 python3-dbfread
    libc6:$arch libstdc++6:$arch libgtest-dev:$arch libmosquitto-dev:$arch libsystemd-dev:$arch
    libmicrohttpd-dev:$arch libcrypt-dev:$arch libmodbus-dev:$arch)
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "== installing ${missing[*]}"
  local SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then $SUDO dpkg --add-architecture "$arch"; fi
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
