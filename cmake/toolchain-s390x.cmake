# Cross build for Debian's s390x (scripts/test-platform s390x): the cross g++
# of Debian, the target's libraries from its multiarch folders (dpkg
# --add-architecture s390x), and the tests run by a static qemu, whose
# children run through binfmt_misc with the same qemu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_LIBRARY_ARCHITECTURE s390x-linux-gnu)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-s390x-static)
