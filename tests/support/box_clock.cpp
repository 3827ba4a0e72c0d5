// Linked into the Windows test build of the program: the linker routes its
// calls of MessageBoxW here (--wrap, as the Ellipse counter), which write
// "box closed MS" to standard error as the box returns, on the clock the
// tick lines use (steady_clock, in milliseconds): the test sees how long
// after a box the next tick comes.
#include <windows.h>

#include <chrono>
#include <cstdio>

extern "C" int WINAPI ClockedMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
// The import's pointer, as the linker names it (the build gives the names).
extern "C" void* realMessageBox __asm__(STRELKA_REAL_MESSAGE_BOX);
extern "C" void* wrappedMessageBox __asm__(STRELKA_WRAPPED_MESSAGE_BOX);
void* wrappedMessageBox = reinterpret_cast<void*>(&ClockedMessageBox);

extern "C" int WINAPI ClockedMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  using Real = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT);
  const int answer = reinterpret_cast<Real>(realMessageBox)(owner, text, caption, type);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
  std::fprintf(stderr, "box closed %.1f\n", ms);
  std::fflush(stderr);
  return answer;
}
