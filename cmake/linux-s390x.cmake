# Cross-compiles for Linux on IBM Z (big-endian) with Debian's cross compiler (g++-s390x-linux-gnu).
set(CROSS_PROCESSOR s390x)
set(CROSS_TRIPLE s390x-linux-gnu)
set(CROSS_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
