// Linked into a test build of the program only: with STRELKA_TEST_REFUSE=window
// in the environment, the server refuses the program's first window (it is
// asked for one of a depth its visual does not have, and answers BadMatch).
// The program's own definition takes the place of Xlib's; otherwise, and
// for every later window (the error box), it passes the call on.
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

extern "C" Window XCreateWindow(Display* display, Window parent, int x, int y, unsigned width, unsigned height,
                                unsigned border, int depth, unsigned kind, Visual* visual, unsigned long mask,
                                XSetWindowAttributes* attributes) {
  using Real = Window (*)(Display*, Window, int, int, unsigned, unsigned, unsigned, int, unsigned, Visual*,
                          unsigned long, XSetWindowAttributes*);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XCreateWindow"));
  static bool first = true;
  const char* refuse = std::getenv("STRELKA_TEST_REFUSE");
  if (first && refuse != nullptr && std::strcmp(refuse, "window") == 0) depth = 7;
  first = false;
  return real(display, parent, x, y, width, height, border, depth, kind, visual, mask, attributes);
}
