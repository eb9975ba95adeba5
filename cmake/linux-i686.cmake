# Cross-compiles for Linux on 32-bit x86 (the build adds SSE2 maths) with Debian's cross compiler (g++-i686-linux-gnu).
set(CROSS_PROCESSOR i686)
set(CROSS_TRIPLE i686-linux-gnu)
set(CROSS_QEMU qemu-i386-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
