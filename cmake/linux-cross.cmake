# What the toolchain files for Linux on other CPUs share; each sets CROSS_PROCESSOR, CROSS_TRIPLE (Debian's
# name of the target, as in g++-CROSS_TRIPLE) and CROSS_QEMU, then includes this. Its programs run under
# qemu-user with the cross compiler's target libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${CROSS_PROCESSOR})
set(CMAKE_LIBRARY_ARCHITECTURE ${CROSS_TRIPLE})

set(CMAKE_C_COMPILER ${CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${CROSS_TRIPLE}-g++)
# Tests, and GoogleTest's listing of them, run through the emulator (qemu-user-static).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CROSS_QEMU} -L /usr/${CROSS_TRIPLE})

# Headers and libraries of the target only, from the cross sysroot; only GL's headers, which the simulation
# and the scene include and which are the same for every CPU, come from the build machine's, looked in last.
set(CMAKE_FIND_ROOT_PATH /usr/${CROSS_TRIPLE})
set(CMAKE_C_FLAGS_INIT "-idirafter /usr/include")
set(CMAKE_CXX_FLAGS_INIT "-idirafter /usr/include")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
