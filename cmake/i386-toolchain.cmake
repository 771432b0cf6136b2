# 32-bit x86 Linux on a Debian x86-64 host with the i386 multiarch libraries.
# The compiler's -m32 has to be part of the compiler itself so that CMake's checks at project()
# already see a 32-bit compiler and the package searches find the i386 libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc -m32)
set(CMAKE_CXX_COMPILER g++ -m32)
set(CMAKE_ASM_COMPILER gcc -m32)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

# Debian's FLTK package config asks dpkg-architecture for the multiarch folder.
set(ENV{DEB_HOST_MULTIARCH} i386-linux-gnu)
set(FLTK_MATH_LIBRARY /usr/lib32/libm.so CACHE FILEPATH "32-bit libm for FLTK")
