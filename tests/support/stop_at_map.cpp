// Linked into a test build of the program only: with STRELKA_TEST_STOP_AT_MAP
// in the environment, the program stops itself (SIGSTOP) once its first
// window is mapped, before it has handled any event or drawn anything: the
// window then shows only what the server draws for it, its first frame.
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <csignal>
#include <cstdlib>

extern "C" int XMapWindow(Display* display, Window window) {
  using Real = int (*)(Display*, Window);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XMapWindow"));
  static bool first = true;
  const int result = real(display, window);
  if (first && std::getenv("STRELKA_TEST_STOP_AT_MAP") != nullptr) {
    XSync(display, False);
    std::raise(SIGSTOP);
  }
  first = false;
  return result;
}
