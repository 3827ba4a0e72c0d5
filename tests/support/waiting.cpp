// Linked into a Windows test build of the program only, beside
// fault_injection.cpp (Windows has no SIGSTOP). As each tick starts it
// writes "client W H drew N" to standard error: the size of Form1's client
// area it draws into, and the ellipses GDI was asked to draw so far (the
// linker routes the program's calls of Ellipse here, --wrap, as the
// refusing build's SetTimer); and as each tick listed in
// STRELKA_TEST_STOP_TICKS starts,
// before it draws, the program waits until the file STRELKA_TEST_GO names
// exists, then removes it and goes on: the window meanwhile shows the
// picture of the tick before, and handles nothing.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

extern void (*TickStarted)(int tick, bool listed);

extern "C" BOOL WINAPI CountingEllipse(HDC dc, int left, int top, int right, int bottom);
// The import's pointer, as the linker names it (the build gives the names).
extern "C" void* realEllipse __asm__(STRELKA_REAL_ELLIPSE);
extern "C" void* wrappedEllipse __asm__(STRELKA_WRAPPED_ELLIPSE);
void* wrappedEllipse = reinterpret_cast<void*>(&CountingEllipse);

namespace {
long drawn = 0;
}  // namespace

extern "C" BOOL WINAPI CountingEllipse(HDC dc, int left, int top, int right, int bottom) {
  ++drawn;
  using Real = BOOL(WINAPI*)(HDC, int, int, int, int);
  return reinterpret_cast<Real>(realEllipse)(dc, left, top, right, bottom);
}

namespace {

BOOL CALLBACK FindForm(HWND window, LPARAM found) {
  wchar_t caption[16] = L"";
  GetWindowTextW(window, caption, 16);
  if (wcscmp(caption, L"Form1") != 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

[[maybe_unused]] const bool watching = [] {
  TickStarted = [](int /*tick*/, bool listed) {
    HWND form = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindForm, reinterpret_cast<LPARAM>(&form));
    RECT client{};
    if (form != nullptr) GetClientRect(form, &client);
    std::fprintf(stderr, "client %ld %ld drew %ld\n", client.right, client.bottom, drawn);
    std::fflush(stderr);
    const char* go = std::getenv("STRELKA_TEST_GO");
    if (!listed || go == nullptr) return;
    // A minute at most: a test that has gone leaves no program behind. The
    // wait is the system's message wait with no message to wait for, so
    // that what was drawn reaches the screen (Wine shows a window's
    // drawing when its thread waits) while no message is handled.
    for (int i = 0; i < 6000 && GetFileAttributesA(go) == INVALID_FILE_ATTRIBUTES; ++i) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, 0);
    }
    DeleteFileA(go);
  };
  return true;
}();

}  // namespace
