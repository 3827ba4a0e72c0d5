#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;
struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): Xlib's own name of Display

// What the shell does on X itself, beside SDL: the settings SDL takes from
// the environment, and what it does on the connection under SDL's window.

// Before SDL_Init: no input method (the program takes no text), no D-Bus
// (it uses no service, and with no session bus libdbus would start one),
// true colours, and a visual SDL can draw on where the screen's own is not.
// The connection that looked at the visuals stays open while the object
// lives: keep it until SDL_Init has returned. An X server whose last client
// leaves starts afresh, and refuses connections meanwhile.
class TX11Preparation {
 public:
  TX11Preparation();
  TX11Preparation(const TX11Preparation&) = delete;
  TX11Preparation& operator=(const TX11Preparation&) = delete;
  ~TX11Preparation();

 private:
  _XDisplay* display_ = nullptr;
};

struct TX11Link {
  _XDisplay* Display = nullptr;  // null: not X (SDL's dummy driver)
};

// Takes the window's X connection: the window's background is `background`
// (a pixel value of its visual) from its first frame, pointer events of the
// whole screen no longer wake the program, and losing the connection ends
// the program at once with exit code 1 and one line on standard error,
// "TITLE: ...".
TX11Link LinkX11(SDL_Window* window, std::uint32_t background, const std::string& title);

// Sleeps until the server has sent something or `milliseconds` pass; a
// signal cuts the sleep short.
void WaitForX11(const TX11Link& link, int milliseconds);
