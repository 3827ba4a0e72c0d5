// Linked into a test build of the program only: with STRELKA_TEST_REFUSE=window
// in the environment, SDL refuses to make the window. The program's own
// definition takes the place of SDL's; otherwise it passes the call on.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

extern "C" SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
  const char* refuse = std::getenv("STRELKA_TEST_REFUSE");
  if (refuse != nullptr && std::strcmp(refuse, "window") == 0) {
    SDL_SetError("the window was refused");
    return nullptr;
  }
  using Real = SDL_Window* (*)(const char*, int, int, int, int, Uint32);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "SDL_CreateWindow"));
  return real(title, x, y, w, h, flags);
}
