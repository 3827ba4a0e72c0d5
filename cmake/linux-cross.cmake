# Cross build of the core, its tests and tools for another CPU that Debian
# builds for, with Debian's cross compilers; the programs run here under
# qemu-user, so CTest registers and runs the tests as on this machine.
# STRELKA_CROSS names the target: aarch64-linux-gnu, arm-linux-gnueabihf,
# i686-linux-gnu or s390x-linux-gnu.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES STRELKA_CROSS)
if(NOT STRELKA_CROSS)
  message(FATAL_ERROR "Set STRELKA_CROSS to the target's triple, e.g. aarch64-linux-gnu")
endif()
string(REGEX MATCH "^[^-]+" processor "${STRELKA_CROSS}")
set(qemu_of_aarch64 aarch64)
set(qemu_of_arm arm)
set(qemu_of_i686 i386)
set(qemu_of_s390x s390x)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${processor})
set(CMAKE_C_COMPILER ${STRELKA_CROSS}-gcc)
set(CMAKE_CXX_COMPILER ${STRELKA_CROSS}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${STRELKA_CROSS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${qemu_of_${processor}};-L;/usr/${STRELKA_CROSS})
