# 32-bit ARM boards (armhf): Debian's cross compiler and the armhf libraries
# of the build machine's multiarch folders. Used by scripts/cross armhf.
set(QX_CROSS_TRIPLET arm-linux-gnueabihf)
set(QX_CROSS_QEMU qemu-arm)
# Debian's name of the architecture, for the packages.
set(QX_CROSS_DEB_ARCH armhf)
set(CMAKE_SYSTEM_PROCESSOR arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
# gcc notes on every std::pair of doubles passed by value that its argument
# passing changed in GCC 7.1; all of this program is built by one compiler,
# so the note says nothing here and would bury real warnings.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
