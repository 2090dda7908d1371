# x86-64 with clang++ and LLVM's C++ library, libc++ (scripts/test-platform
# libcxx), as on the BSDs and macOS. GoogleTest is built from its sources
# with the same library (KREL_GTEST_SOURCE_DIR).
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_FLAGS_INIT "-stdlib=libc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-stdlib=libc++")
