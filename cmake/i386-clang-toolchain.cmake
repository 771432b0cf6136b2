# The 32-bit x86 build with clang, for the libFuzzer targets (QUORVANE_FUZZ). The routines in
# mathlib/ are GNU assembler source, which clang's own assembler does not read: gcc assembles them.
include(${CMAKE_CURRENT_LIST_DIR}/i386-toolchain.cmake)
set(CMAKE_C_COMPILER clang -m32)
set(CMAKE_CXX_COMPILER clang++ -m32)
