// The SDL2 shell: makes the main form's window, runs the message loop on the
// main thread, delivers its timers' ticks and shows the error boxes.
// Supported: X11 under a window manager, and SDL's dummy driver for tests.
// Not supported: more than one form (only the first gets a window). SDL2's
// X11 message box draws no icon.

#include <SDL.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell_sdl2/deadline.h"
#include "shell_sdl2/error_box.h"
#include "shell_sdl2/x11.h"
#include "toolkit/application.h"
#include "toolkit/error_message.h"
#include "toolkit/raster_canvas.h"
#include "toolkit/timer.h"
#include "toolkit/xpm.h"

#include "MAINICON.xpm"

namespace {

std::string ProgramName() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("strelka") : path.stem().string();
}

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + SDL_GetError()); }

struct TimerState {
  TTimer* timer;
  std::uint64_t due;  // SDL_GetTicks64() milliseconds
};

bool Running(const TimerState& state) { return state.timer->Enabled && state.timer->OnTimer; }

}  // namespace

struct TApplication::Shell {
  Shell() = default;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;
  ~Shell() {
    SDL_FreeSurface(picture);
    if (window != nullptr) SDL_DestroyWindow(window);
    form.reset();
    SDL_Quit();
  }

  void MakeWindow(TForm& design);
  void PlaceFrame(const TForm& design);
  void Loop();
  bool Handle(const SDL_Event& event);  // false once the program is to end
  void RunDueTimers();
  void WaitForEvents();
  void Tick(TimerState& state);
  void HoldTimersUntilNow();
  void ShowError(const std::exception_ptr& error);
  void TakeClientSize();
  void Present(std::span<const TPixelRect> rects);
  void PresentAll();

  std::unique_ptr<TForm> form;
  SDL_Window* window = nullptr;
  TX11Link x11;
  TRasterCanvas canvas{0, 0};
  SDL_Surface* picture = nullptr;  // the canvas's pixels, as SDL sees them
  std::vector<TimerState> timers;
};

TApplication::TApplication() : Title(ProgramName()), shell_(std::make_unique<Shell>()) {}

TApplication::~TApplication() = default;

namespace {
TApplication application;
}  // namespace
TApplication* Application = &application;

void TApplication::Initialize() {
  // Only real displays: by default SDL would fall back to an invisible
  // offscreen window. SDL_VIDEODRIVER in the environment still wins.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  // A plain window surface: the OpenGL-backed one costs ~100 MB, 30 threads
  // and recreates the window, which misplaces its frame.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // An animation that runs for hours must not keep the screen from blanking.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) Fail("Cannot open the display");
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
  if (shell_->form) throw std::logic_error("This application shows one form only");
  shell_->MakeWindow(*form);
  // Timers are deadlines of the message loop: no timer thread, nothing that
  // can run out.
  for (TTimer* timer : form->Timers) shell_->timers.push_back({timer, SDL_GetTicks64() + timer->Interval});
  shell_->form = std::move(form);
}

void TApplication::Run() {
  if (shell_->window == nullptr) return;
  SDL_ShowWindow(shell_->window);
  shell_->PlaceFrame(*shell_->form);
  shell_->PresentAll();
  shell_->Loop();
}

void ShowApplicationError(const std::string& message) { ShowErrorBox(nullptr, "Application Error", message); }

void TApplication::Shell::MakeWindow(TForm& design) {
  window = SDL_CreateWindow(design.Caption.c_str(), design.Left, design.Top, design.Width, design.Height,
                            SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (window == nullptr) Fail("Cannot create the window");

  const TBitmap icon = DecodeXpm(MAINICON_xpm);
  SDL_Surface* iconSurface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(icon.Pixels.data()), icon.Width, icon.Height, 32, icon.Width * 4,
      SDL_PIXELFORMAT_ARGB8888);
  if (iconSurface != nullptr) {
    SDL_SetWindowIcon(window, iconSurface);
    SDL_FreeSurface(iconSurface);
  }

  x11 = LinkX11(window);
  TakeClientSize();
  design.Canvas = &canvas;
}

// SDL places and sizes the client area; the designed values are the frame's.
// The window manager's borders are known only some time after the map, and
// never without a window manager, so wait for them with a bound.
void TApplication::Shell::PlaceFrame(const TForm& design) {
  int top = 0, left = 0, bottom = 0, right = 0;
  const std::uint64_t giveUp = SDL_GetTicks64() + 500;
  while (SDL_GetTicks64() < giveUp) {
    SDL_PumpEvents();
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) return;  // not on this driver
    if (top != 0 || left != 0 || bottom != 0 || right != 0) break;
    SDL_Delay(2);
  }
  if (top == 0 && left == 0 && bottom == 0 && right == 0) return;  // no frame: the client is the window
  // Started maximised or minimised by the desktop: leave the window as it is.
  if ((SDL_GetWindowFlags(window) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) != 0) return;
  SDL_SetWindowSize(window, design.Width - left - right, design.Height - top - bottom);
  SDL_SetWindowPosition(window, design.Left + left, design.Top + top);
  TakeClientSize();
}

void TApplication::Shell::Loop() {
  for (;;) {
    RunDueTimers();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      try {
        if (!Handle(event)) return;
      } catch (...) {
        ShowError(std::current_exception());
      }
    }
    WaitForEvents();
  }
}

void TApplication::Shell::RunDueTimers() {
  for (TimerState& state : timers) {
    if (Running(state) && SDL_GetTicks64() >= state.due) Tick(state);
  }
}

// Until the next timer is due, or something comes. The program sleeps on its
// X connection itself: while SDL's own wait runs, SDL answers every event it
// queues with a wake-up message to the window, sent on a second connection,
// which the server can take after the window is gone; a BadWindow error then
// ends the program at its close.
void TApplication::Shell::WaitForEvents() {
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
  std::uint64_t wake = UINT64_MAX;
  for (const TimerState& state : timers) {
    if (Running(state)) wake = std::min(wake, state.due);
  }
  const std::uint64_t now = SDL_GetTicks64();
  const int timeout = static_cast<int>(std::min<std::uint64_t>(wake > now ? wake - now : 0, 1000));
  if (timeout == 0) return;
  if (x11.Display != nullptr) {
    WaitForX11(x11, timeout);
  } else {
    SDL_WaitEventTimeout(nullptr, timeout);
  }
}

bool TApplication::Shell::Handle(const SDL_Event& event) {
  if (event.type == SDL_QUIT) return false;
  if (event.type != SDL_WINDOWEVENT || event.window.windowID != SDL_GetWindowID(window)) return true;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
      return false;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      TakeClientSize();
      PresentAll();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      PresentAll();
      break;
    default:
      break;
  }
  return true;
}

void TApplication::Shell::Tick(TimerState& state) {
  canvas.ClearChangedRects();
  std::exception_ptr error;
  try {
    state.timer->OnTimer(state.timer);
  } catch (...) {
    error = std::current_exception();
  }
  Present(canvas.ChangedRects());
  state.due = NextDeadline(state.due, SDL_GetTicks64(), state.timer->Interval);
  if (error) ShowError(error);
}

// The box blocks this thread, so no tick runs while it is open and boxes
// never nest; the timers start afresh when it closes, with no burst.
void TApplication::Shell::ShowError(const std::exception_ptr& error) {
  ShowErrorBox(window, Application->Title, ErrorMessage(error));
  HoldTimersUntilNow();
}

void TApplication::Shell::HoldTimersUntilNow() {
  const std::uint64_t now = SDL_GetTicks64();
  for (TimerState& state : timers) state.due = now + state.timer->Interval;
}

// The canvas follows the client area: what stays inside keeps its colour,
// new pixels get the background.
void TApplication::Shell::TakeClientSize() {
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  if (picture != nullptr && width == canvas.Width() && height == canvas.Height()) return;
  canvas.Resize(width, height);
  SDL_FreeSurface(picture);
  // Blitting only reads from this surface.
  picture = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(canvas.Pixels()), canvas.Width(),
                                               canvas.Height(), 32, canvas.Width() * 4, SDL_PIXELFORMAT_RGB888);
}

void TApplication::Shell::Present(std::span<const TPixelRect> rects) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr || picture == nullptr || rects.empty()) return;
  // The window may have changed size since the canvas last followed it (a
  // tick can come before the event is handled): follow it now.
  if (surface->w != canvas.Width() || surface->h != canvas.Height()) {
    TakeClientSize();
    const TPixelRect all{0, 0, canvas.Width(), canvas.Height()};
    return Present({&all, 1});
  }
  std::array<SDL_Rect, 8> shown{};
  int count = 0;
  for (const TPixelRect& rect : rects) {
    SDL_Rect from{rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top};
    SDL_Rect to = from;
    SDL_BlitSurface(picture, &from, surface, &to);  // leaves `to` clipped to the surface
    // SDL passes empty rectangles on to X, which ends the program for them.
    if (to.w > 0 && to.h > 0) shown[static_cast<std::size_t>(count++)] = to;
  }
  if (count > 0) SDL_UpdateWindowSurfaceRects(window, shown.data(), count);
}

void TApplication::Shell::PresentAll() {
  const TPixelRect all{0, 0, canvas.Width(), canvas.Height()};
  Present({&all, 1});
}
