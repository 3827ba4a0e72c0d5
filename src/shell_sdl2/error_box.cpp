#include "shell_sdl2/error_box.h"

#include <SDL.h>

#include <cstdio>

void ShowErrorBox(SDL_Window* parent, const std::string& caption, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), message.c_str());
  // A box needs the display the program runs on. Without one the line above
  // is the whole report: SDL would try again through zenity, which finds no
  // display either and says so too.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), message.c_str(), parent);
}
