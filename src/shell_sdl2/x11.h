#pragma once

struct SDL_Window;
struct _XDisplay;

// What the shell does on the X connection under SDL's window, where there is
// one (SDL's dummy driver has none).
struct TX11Link {
  _XDisplay* Display = nullptr;  // null: no X connection
};

// The connection the window was made on.
TX11Link LinkX11(SDL_Window* window);

// Sleeps until the server has sent something or `milliseconds` pass; a
// signal cuts the sleep short.
void WaitForX11(const TX11Link& link, int milliseconds);
