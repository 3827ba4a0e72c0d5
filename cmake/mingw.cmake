# Cross build for Windows with Debian's MinGW-w64, 32-bit (STRELKA_MINGW_ARCH
# i686, the default) or 64-bit (x86_64); its programs run under Wine here.
# The thread model names the compilers: win32 (the default), whose runtime
# needs nothing newer than Windows XP (the posix model's winpthreads imports
# GetTickCount64, from Vista on); posix for GoogleTest, which needs
# std::mutex.
if(NOT STRELKA_MINGW_THREADS)
  set(STRELKA_MINGW_THREADS win32)
endif()
if(NOT STRELKA_MINGW_ARCH)
  set(STRELKA_MINGW_ARCH i686)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES STRELKA_MINGW_THREADS STRELKA_MINGW_ARCH)
set(triple ${STRELKA_MINGW_ARCH}-w64-mingw32)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${STRELKA_MINGW_ARCH})
set(CMAKE_C_COMPILER ${triple}-gcc-${STRELKA_MINGW_THREADS})
set(CMAKE_CXX_COMPILER ${triple}-g++-${STRELKA_MINGW_THREADS})
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_OBJDUMP ${triple}-objdump CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
