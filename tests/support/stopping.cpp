// Linked into an X11 test build of the program only, beside
// fault_injection.cpp. The program stops itself (SIGSTOP), to be looked at:
//   STRELKA_TEST_STOP_AT_MAP=1    once its first window is mapped, before it
//                                 has handled any event or drawn anything:
//                                 the window shows its first frame
//   STRELKA_TEST_STOP_TICKS=2,7-9 as those ticks start, before they draw: the
//                                 window shows the picture of the tick before
//   STRELKA_TEST_STOP_AT_SHMAT=1  once it has attached its first shared
//                                 segment, before the server has
#include <dlfcn.h>
#include <sys/shm.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>

extern void (*TickStarted)(int tick, bool listed);

namespace {
// The program's connection, once it has mapped its window.
xcb_connection_t* shown = nullptr;

[[maybe_unused]] const bool watching = [] {
  TickStarted = [](int /*tick*/, bool listed) {
    if (!listed) return;
    // What the loop did since it last waited (a new size's whole picture)
    // may still be in libxcb's buffer when a tick is due at once: sent, so
    // that the window shows the tick before.
    if (shown != nullptr) xcb_flush(shown);
    std::raise(SIGSTOP);
  };
  return true;
}();
}  // namespace

// The main window is mapped with a checked request (the program looks at
// its answer).
extern "C" xcb_void_cookie_t xcb_map_window_checked(xcb_connection_t* connection, xcb_window_t window) {
  using Real = xcb_void_cookie_t (*)(xcb_connection_t*, xcb_window_t);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "xcb_map_window_checked"));
  static bool first = true;
  const xcb_void_cookie_t cookie = real(connection, window);
  shown = connection;
  if (first && std::getenv("STRELKA_TEST_STOP_AT_MAP") != nullptr) {
    // Handled by the server before the stop: a round trip (a test build may
    // wait inside libxcb).
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    std::raise(SIGSTOP);
  }
  first = false;
  return cookie;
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
