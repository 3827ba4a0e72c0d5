/* The floor for the desktop benchmark: the smallest SDL2 program that opens
 * the same window, draws the same discs every 100 ms into the window surface
 * and presents only the rectangles it changed. */
#include <SDL.h>
#include <math.h>

/* A pixel is tested at its centre, hence the 0.5. With r = 5, the pixel 4 right of cx on row cy
   has d = 4.5² + 0.5² = 20.5, between 16 and 25, so it takes the edge colour; its left neighbour
   has 12.5 and takes fill. */
static void disc(SDL_Surface* s, int cx, int cy, int r, Uint32 fill, Uint32 edge, SDL_Rect* changed) {
  for (int y = cy - r; y < cy + r; ++y) {
    for (int x = cx - r; x < cx + r; ++x) {
      if (x < 0 || y < 0 || x >= s->w || y >= s->h) continue;
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = dx * dx + dy * dy;
      if (d > r * r) continue;
      ((Uint32*)((Uint8*)s->pixels + y * s->pitch))[x] = d > (r - 1) * (r - 1) ? edge : fill;
    }
  }
  *changed = (SDL_Rect){cx - r, cy - r, 2 * r, 2 * r};
}

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("floor", 387, 212, 477, 325, SDL_WINDOW_RESIZABLE);
  if (window == NULL) return 1;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  const Uint32 face = SDL_MapRGB(surface->format, 240, 240, 240), red = SDL_MapRGB(surface->format, 255, 0, 0),
               black = SDL_MapRGB(surface->format, 0, 0, 0);
  SDL_FillRect(surface, NULL, face);
  SDL_UpdateWindowSurface(window);
  double angle = 0;
  Uint64 next = SDL_GetTicks64() + 100;
  for (;;) {
    const Uint64 now = SDL_GetTicks64();
    if (now >= next) {
      SDL_Rect changed[3];
      /* Fetched anew each tick, because a resize makes SDL replace the surface and the old pointer
         is then stale. */
      surface = SDL_GetWindowSurface(window);
      /* Erases at the old angle, so this must come before the angle advances. */
      disc(surface, 150 + (int)(cos(angle) * 75), 150 + (int)(sin(angle) * 75), 5, face, face, &changed[0]);
      angle += 0.1;
      disc(surface, 150 + (int)(cos(angle) * 75), 150 + (int)(sin(angle) * 75), 5, red, black, &changed[1]);
      disc(surface, 150, 150, 10, black, black, &changed[2]);
      SDL_UpdateWindowSurfaceRects(window, changed, 3);
      /* Keeps the 100 ms beat after a small delay and drops missed steps after a long one: due at
         1000, a tick at 1030 gives 1100, but one at 1250 gives 1350. */
      next = next + 100 > now ? next + 100 : now + 100;
    }
    SDL_Event event;
    /* The clock is read again because drawing took time; the comparison below keeps the unsigned
       difference from wrapping. */
    const Uint64 later = SDL_GetTicks64();
    if (SDL_WaitEventTimeout(&event, next > later ? (int)(next - later) : 0)) {
      if (event.type == SDL_QUIT) break;
      if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        SDL_UpdateWindowSurface(window);
      }
    }
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
