#include "shell_sdl2/x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

TX11Link LinkX11(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_FALSE || info.subsystem != SDL_SYSWM_X11) return {};
  return {info.info.x11.display};
}

void WaitForX11(const TX11Link& link, int milliseconds) {
  // Xlib may already hold events that came in with a reply; XPending also
  // sends what is still buffered, before the sleep.
  if (XPending(link.Display) > 0) return;
  pollfd connection{ConnectionNumber(link.Display), POLLIN, 0};
  poll(&connection, 1, milliseconds);
}
