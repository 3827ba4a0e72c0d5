// Linked into a Windows test build of the program only, with the linker told
// to route the program's calls of SetTimer here (--wrap): with
// STRELKA_TEST_REFUSE=timer in the environment the system refuses the timer;
// otherwise the call goes on to the real one.
#include <windows.h>

#include <cstdlib>
#include <cstring>

extern "C" UINT_PTR WINAPI RefusingSetTimer(HWND window, UINT_PTR id, UINT interval, TIMERPROC procedure);

// The import's pointer, as the linker names it (the build gives the names).
extern "C" void* realSetTimer __asm__(STRELKA_REAL_SET_TIMER);
extern "C" void* wrappedSetTimer __asm__(STRELKA_WRAPPED_SET_TIMER);
void* wrappedSetTimer = reinterpret_cast<void*>(&RefusingSetTimer);

extern "C" UINT_PTR WINAPI RefusingSetTimer(HWND window, UINT_PTR id, UINT interval, TIMERPROC procedure) {
  const char* refuse = std::getenv("STRELKA_TEST_REFUSE");
  if (refuse != nullptr && std::strcmp(refuse, "timer") == 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  using Real = UINT_PTR(WINAPI*)(HWND, UINT_PTR, UINT, TIMERPROC);
  return reinterpret_cast<Real>(realSetTimer)(window, id, interval, procedure);
}
