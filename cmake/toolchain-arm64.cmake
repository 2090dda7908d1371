# Cross build for Debian's arm64 (scripts/test-platform arm64): the cross g++
# of Debian, the target's libraries from its multiarch folders (dpkg
# --add-architecture arm64), and the tests run by a static qemu, whose
# children run through binfmt_misc with the same qemu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-aarch64-static)
