# The part of a Debian cross toolchain that every ARM board shares; the board's
# file (cross-armhf.cmake) sets QX_CROSS_TRIPLET, QX_CROSS_QEMU and
# CMAKE_SYSTEM_PROCESSOR first.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${QX_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${QX_CROSS_TRIPLET}-g++)
# No sysroot: the target's libraries are Debian's multiarch packages
# (libmosquitto-dev:armhf ...), in /usr/lib/<triplet> beside the build
# machine's own; the headers they share are in /usr/include.
set(CMAKE_LIBRARY_ARCHITECTURE ${QX_CROSS_TRIPLET})
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${QX_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
# Test programs (and gtest's listing of their tests) run under qemu-user on
# the target's own run-time libraries from the multiarch packages (libc6,
# libstdc++6 of the target), as on the board. Not with -L /usr/<triplet>:
# the cross toolchain's C library there is another build than the multiarch
# one (2.36-8cross1 against 2.36-9+deb12u15 on Debian 12.11), and a loader of
# one with the libc of the other crashes in the first pthread_create.
set(CMAKE_CROSSCOMPILING_EMULATOR ${QX_CROSS_QEMU})
# GNUInstallDirs gives a cross build plain lib/; a board's Debian keeps its
# libraries (and the programs' own library folder) in the multiarch one, as
# the native build does.
set(CMAKE_INSTALL_LIBDIR lib/${QX_CROSS_TRIPLET} CACHE PATH "Object code libraries (multiarch)")
