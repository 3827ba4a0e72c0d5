// Linked into an X11 test build of the program only, beside
// fault_injection.cpp. The program stops itself (SIGSTOP), to be looked at:
//   STRELKA_TEST_STOP_AT_MAP=1    once its first window is mapped, before it
//                                 has handled any event or drawn anything:
//                                 the window shows its first frame
//   STRELKA_TEST_STOP_TICKS=2,7-9 as those ticks start, before they draw: the
//                                 window shows the picture of the tick before
//   STRELKA_TEST_STOP_AT_SHMAT=1  once it has attached its first shared
//                                 segment, before the server has
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <sys/shm.h>

#include <csignal>
#include <cstdlib>

extern void (*TickStarted)(int tick, bool listed);

namespace {
// The program's display, once it has mapped its window.
Display* shown = nullptr;

[[maybe_unused]] const bool watching = [] {
  TickStarted = [](int /*tick*/, bool listed) {
    if (!listed) return;
    // What the loop did since it last waited (a new size's whole picture)
    // may still be in Xlib's buffer when a tick is due at once: sent, so
    // that the window shows the tick before.
    if (shown != nullptr) XFlush(shown);
    std::raise(SIGSTOP);
  };
  return true;
}();
}  // namespace

extern "C" int XMapWindow(Display* display, Window window) {
  using Real = int (*)(Display*, Window);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XMapWindow"));
  static bool first = true;
  const int result = real(display, window);
  shown = display;
  if (first && std::getenv("STRELKA_TEST_STOP_AT_MAP") != nullptr) {
    XSync(display, False);
    std::raise(SIGSTOP);
  }
  first = false;
  return result;
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): libc names them with reserved names
extern "C" void* shmat(int id, const void* address, int flags) {
  using Real = void* (*)(int, const void*, int);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "shmat"));
  static bool first = true;
  void* const result = real(id, address, flags);
  if (first && std::getenv("STRELKA_TEST_STOP_AT_SHMAT") != nullptr) std::raise(SIGSTOP);
  first = false;
  return result;
}
