// The SDL2 shell: makes the main form's window, runs the message loop on the
// main thread, delivers its timers' ticks and shows the error boxes.
// Supported: X11 with or without a window manager, screens of 15 to 32 bits
// a pixel, and SDL's dummy driver for tests.
// Not supported: more than one form (only the first gets a window); 8-bit
// screens (start-up says so). SDL2's X11 message box draws no icon.

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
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

// The program file's name without its directory and extension.
std::string ProgramName() {
  std::array<char, PATH_MAX> path{};
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0) return "strelka";
  std::string name(path.data(), static_cast<std::size_t>(length));
  name.erase(0, name.find_last_of('/') + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot != 0) name.resize(dot);
  return name;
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
  void PlaceFrameOnceBordersKnown();
  void Loop();
  bool Handle(const SDL_Event& event);  // false once the program is to end
  void RunDueTimers();
  void WaitForEvents();
  void Tick(TimerState& state);
  void HoldTimersUntilNow();
  void ShowError(const std::exception_ptr& error);
  void FollowWindow();
  void MoveIntoSurface();
  void Present(std::span<const TPixelRect> rects);
  void PresentAll();

  std::unique_ptr<TForm> form;
  SDL_Window* window = nullptr;
  TX11Link x11;
  // The picture is SDL's window surface. Where its pixels are laid out as
  // the canvas's, the canvas draws straight into it; otherwise (16-bit
  // screens, 32-bit visuals with alpha) the canvas keeps pixels of its own
  // and `picture` shows them to SDL, which converts each change.
  TRasterCanvas canvas{0, 0};
  bool direct = false;
  SDL_Surface* picture = nullptr;
  std::uint64_t placeBy = 0;  // while the frame waits for its borders
  std::vector<TimerState> timers;
};

TApplication::~TApplication() = default;

namespace {
TApplication application;
}  // namespace
TApplication* Application = &application;

void TApplication::Initialize() {
  Title = ProgramName();
  shell_ = std::make_unique<Shell>();
  const TX11Preparation prepared;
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
  if (!shell_) throw std::logic_error("The application is not initialised");
  if (shell_->form) throw std::logic_error("This application shows one form only");
  shell_->MakeWindow(*form);
  // Timers are deadlines of the message loop: no timer thread, nothing that
  // can run out.
  for (TTimer* timer : form->Timers) shell_->timers.push_back({timer, SDL_GetTicks64() + timer->Interval});
  shell_->form = std::move(form);
}

void TApplication::Run() {
  if (!shell_ || shell_->window == nullptr) return;
  SDL_ShowWindow(shell_->window);
  shell_->PresentAll();
  shell_->placeBy = SDL_GetTicks64() + 500;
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

  // Never a window that silently shows nothing.
  const SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) Fail("The display cannot show the window");
  if (SDL_ISPIXELFORMAT_INDEXED(surface->format->format) || surface->format->BitsPerPixel < 15) {
    throw std::runtime_error("The display cannot show the window: it has " +
                             std::to_string(surface->format->BitsPerPixel) + " bits a pixel, 15 or more are needed");
  }
  direct = surface->format->format == SDL_PIXELFORMAT_RGB888;
  const std::uint32_t face = PixelOf(design.Color);
  x11 = LinkX11(window, SDL_MapRGB(surface->format, face >> 16 & 0xFF, face >> 8 & 0xFF, face & 0xFF),
                Application->Title);
  FollowWindow();
  design.Canvas = &canvas;
}

// SDL places and sizes the client area; the designed values are the frame's.
// The window manager's borders are known some time after the map, and never
// without a window manager: the loop runs meanwhile, and gives up after half
// a second.
void TApplication::Shell::PlaceFrameOnceBordersKnown() {
  if (placeBy == 0) return;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) {
    placeBy = 0;  // not on this driver
    return;
  }
  if (top == 0 && left == 0 && bottom == 0 && right == 0) {
    if (SDL_GetTicks64() >= placeBy) placeBy = 0;  // no frame: the client is the window
    return;
  }
  placeBy = 0;
  // Started maximised or minimised by the desktop: leave the window as it is.
  if ((SDL_GetWindowFlags(window) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) != 0) return;
  SDL_SetWindowSize(window, form->Width - left - right, form->Height - top - bottom);
  SDL_SetWindowPosition(window, form->Left + left, form->Top + top);
  FollowWindow();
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
    PlaceFrameOnceBordersKnown();
    WaitForEvents();
  }
}

bool TApplication::Shell::Handle(const SDL_Event& event) {
  if (event.type == SDL_QUIT) return false;
  if (event.type != SDL_WINDOWEVENT || event.window.windowID != SDL_GetWindowID(window)) return true;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
      return false;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      FollowWindow();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      PresentAll();
      break;
    default:
      break;
  }
  return true;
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
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE) return;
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

// The picture follows the client area: what stays inside keeps its colour,
// new pixels get the background. A size change makes SDL's surface anew on
// the next fetch, and frees the old one then.
void TApplication::Shell::FollowWindow() {
  if (direct) {
    MoveIntoSurface();
  } else {
    const SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return;
    if (picture == nullptr || surface->w != canvas.Width() || surface->h != canvas.Height()) {
      canvas.Resize(surface->w, surface->h);
      SDL_FreeSurface(picture);
      const TPixelMemory& memory = canvas.Memory();
      // Blitting only reads from this surface.
      picture = SDL_CreateRGBSurfaceWithFormatFrom(memory.Pixels, memory.Width, memory.Height, 32, memory.Pitch * 4,
                                                   SDL_PIXELFORMAT_RGB888);
    }
  }
  PresentAll();
}

void TApplication::Shell::MoveIntoSurface() {
  canvas.MoveTo([this] {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return TPixelMemory{};
    return TPixelMemory{static_cast<std::uint32_t*>(surface->pixels), surface->w, surface->h, surface->pitch / 4};
  });
}

void TApplication::Shell::Present(std::span<const TPixelRect> rects) {
  std::array<SDL_Rect, MaxChangedRects> shown{};
  int count = 0;
  for (const TPixelRect& rect : rects) {
    // SDL passes empty rectangles on to X, which ends the program for them.
    if (rect.Right <= rect.Left || rect.Bottom <= rect.Top || count == static_cast<int>(shown.size())) continue;
    shown[static_cast<std::size_t>(count++)] = {rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top};
  }
  if (count == 0) return;
  if (!direct) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr || picture == nullptr) return;
    // The window may have changed size since the canvas last followed it
    // (a tick can come before the event is handled): follow it now.
    if (surface->w != canvas.Width() || surface->h != canvas.Height()) return FollowWindow();
    for (int i = 0; i < count; ++i) {
      SDL_Rect to = shown[static_cast<std::size_t>(i)];
      SDL_BlitSurface(picture, &shown[static_cast<std::size_t>(i)], surface, &to);
    }
  }
  // Fails when the surface went with a size change not yet followed: follow
  // it now, and show the whole picture once.
  if (SDL_UpdateWindowSurfaceRects(window, shown.data(), count) != 0 && direct) {
    MoveIntoSurface();
    const SDL_Rect whole{0, 0, canvas.Width(), canvas.Height()};
    if (whole.w > 0 && whole.h > 0) SDL_UpdateWindowSurfaceRects(window, &whole, 1);
  }
}

void TApplication::Shell::PresentAll() {
  const TPixelRect all{0, 0, canvas.Width(), canvas.Height()};
  Present({&all, 1});
}
