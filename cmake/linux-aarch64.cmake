# Cross-compiles for Linux on 64-bit ARM with Debian's cross compiler (g++-aarch64-linux-gnu).
set(CROSS_PROCESSOR aarch64)
set(CROSS_TRIPLE aarch64-linux-gnu)
set(CROSS_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
