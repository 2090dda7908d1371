# Cross build for Debian's armhf (scripts/test-platform armhf): the cross g++
# of Debian, the target's libraries from its multiarch folders (dpkg
# --add-architecture armhf), and the tests run by a static qemu, whose
# children run through binfmt_misc with the same qemu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-arm-static)
