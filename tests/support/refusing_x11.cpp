// Linked into a test build of the program only: with STRELKA_TEST_REFUSE=window
// in the environment, the server refuses the program's first window (it is
// asked for one of a depth its visual does not have, and answers BadMatch).
// The program's own definition takes the place of libxcb's; otherwise, and
// for every later window (the error box), it passes the call on.
#include <dlfcn.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" xcb_void_cookie_t xcb_create_window_checked(xcb_connection_t* c, std::uint8_t depth, xcb_window_t wid,
                                                       xcb_window_t parent, std::int16_t x, std::int16_t y,
                                                       std::uint16_t width, std::uint16_t height,
                                                       std::uint16_t border_width, std::uint16_t _class,
                                                       xcb_visualid_t visual, std::uint32_t value_mask,
                                                       const void* value_list) {
  // (The parameters named as the header names them.)
  using Real = xcb_void_cookie_t (*)(xcb_connection_t*, std::uint8_t, xcb_window_t, xcb_window_t, std::int16_t,
                                     std::int16_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t,
                                     xcb_visualid_t, std::uint32_t, const void*);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "xcb_create_window_checked"));
  static bool first = true;
  const char* refuse = std::getenv("STRELKA_TEST_REFUSE");
  if (first && refuse != nullptr && std::strcmp(refuse, "window") == 0) depth = 7;
  first = false;
  return real(c, depth, wid, parent, x, y, width, height, border_width, _class, visual, value_mask, value_list);
}
