#include "shell_sdl2/error_box.h"

#include <SDL.h>

#include <cstdio>

void ShowErrorBox(SDL_Window* parent, const std::string& caption, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), message.c_str());
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), message.c_str(), parent);
}
