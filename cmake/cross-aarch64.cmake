# 64-bit ARM boards (arm64): Debian's cross compiler and the arm64 libraries
# of the build machine's multiarch folders. Used by scripts/cross aarch64.
set(QX_CROSS_TRIPLET aarch64-linux-gnu)
set(QX_CROSS_QEMU qemu-aarch64)
# Debian's name of the architecture, for the packages.
set(QX_CROSS_DEB_ARCH arm64)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
