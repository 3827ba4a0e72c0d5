// The X11 shell, on plain Xlib: answers the command line, makes the main
// form's window, runs the message loop on the main thread (one connection,
// one poll), delivers its timers' ticks and shows the error boxes.
// Supported: any X server (Xwayland included), with or without a window
// manager; true-colour screens of 15 to 32 bits a pixel; MIT-SHM where the
// server can share our memory and a segment can be had, XPutImage where
// not.
// Not supported: more than one form (a second is refused); screens of fewer
// than 15 bits (start-up says so).

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "shell_x11/connection.h"
#include "shell_x11/error_box.h"
#include "shell_x11/line.h"
#include "shell_x11/picture.h"
#include "shell_x11/text.h"
#include "shell_x11/window.h"
#include "toolkit/application.h"
#include "toolkit/error_message.h"
#include "toolkit/program_name.h"
#include "toolkit/raster_canvas.h"
#include "toolkit/timer.h"
#include "toolkit/timer_queue.h"
#include "toolkit/xpm.h"

#include "MAINICON.xpm"

namespace {

std::string ProgramName() {
  std::array<char, PATH_MAX> path{};
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0) return "strelka";
  return ProgramTitle({path.data(), static_cast<std::size_t>(length)});
}

}  // namespace

struct TApplication::Shell {
  Shell() = default;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;
  ~Shell() {
    if (display == nullptr) return;
    picture.reset();
    if (window != None) XDestroyWindow(display, window);
    form.reset();
    XCloseDisplay(display);
  }

  void MakeWindow(TForm& design);
  void Loop();
  void Handle(const XEvent& event);
  void WindowGone();
  void FollowEvents();
  void Follow(int width, int height);
  void PlaceFrame();
  void Tick(TTimer& timer);
  void ShowError(const std::exception_ptr& error);
  void PrepareBox();
  void Present(std::span<const TPixelRect> rects) { picture->Put(canvas, rects); }
  void PresentAll() {
    const TPixelRect all{0, 0, canvas.Width(), canvas.Height()};
    Present({&all, 1});
  }

  Display* display = nullptr;
  int screen = 0;
  TAtoms atoms{};
  std::string className;
  std::unique_ptr<TForm> form;
  Window window = None;
  std::unique_ptr<TPicture> picture;
  // Where a tick's error shows its box: made with the window, so that
  // reporting an error (memory that ran out) needs nothing new.
  TBoxOwner boxOwner;
  // Draws into the picture's image where the visual stores pixels as the
  // canvas does; otherwise it keeps its own, which the picture converts.
  TRasterCanvas canvas{0, 0};
  TTimerQueue timers{NowMs};
  bool closed = false;
  bool awaitingFrame = false;  // the frame's borders are not yet known
  // Where the window manager last said the window stands, since its frame
  // was made; moved from there before borders were told, the window keeps
  // the user's place.
  bool placeKnown = false;
  int placeX = 0, placeY = 0;
  void FollowPlace(int x, int y) {
    if (placeKnown && (x != placeX || y != placeY)) awaitingFrame = false;
    placeKnown = true;
    placeX = x;
    placeY = y;
  }
  // What the events drained so far ask for: followed once they are all in,
  // so that a storm of size changes costs one new picture.
  int wantedWidth = 0, wantedHeight = 0;
  TPixelRect exposed{};
};

TApplication::~TApplication() = default;

namespace {
TApplication application;
TBoxOwner startupBox;  // where an error of start-up shows its box
}  // namespace
TApplication* Application = &application;

void TApplication::Initialize() {
  Title = ProgramName();
  PrepareProcess();
  shell_ = std::make_unique<Shell>();
  shell_->display = OpenDisplay(Title);
  shell_->screen = DefaultScreen(shell_->display);
  shell_->atoms = InternAtoms(shell_->display);
  shell_->className = Title;
  startupBox = {shell_->display, shell_->screen, &shell_->atoms, None, Title, {}};
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
  if (!shell_) throw std::logic_error("The application is not initialised");
  if (shell_->form) throw std::logic_error("This application shows one form only");
  shell_->MakeWindow(*form);
  for (TTimer* timer : form->Timers) shell_->timers.Add(*timer);
  shell_->form = std::move(form);
}

void TApplication::Run() {
  if (!shell_ || shell_->window == None) return;
  XMapWindow(shell_->display, shell_->window);
  shell_->awaitingFrame = true;
  shell_->Loop();
}

namespace {

constexpr const char* kUsage =
    "Usage: strelka [--help | --version]\n"
    "A toy to watch: a window in which red discs gather on a ray beside a black\n"
    "hub, ten times a second. Close the window to end it.\n"
    "\n"
    "  --help     print this and exit\n"
    "  --version  print the program's name and version and exit\n";

// The answer on standard output; a write that fails is an error (1), not a
// death.
int Answer(const std::string& title, const char* text) {
  std::signal(SIGPIPE, SIG_IGN);
  if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  TLine().Name(title).Text(": cannot write the answer: ").Text(std::strerror(errno)).Write(STDERR_FILENO);
  return 1;
}

}  // namespace

int HandleCommandLine(int argc, char** argv) {
  if (argc <= 1) return -1;
  const std::string title = ProgramName();
  const std::string_view first = argv[1];
  if (argc == 2 && first == "--version") return Answer(title, "strelka " STRELKA_VERSION "\n");
  if (argc == 2 && first == "--help") return Answer(title, kUsage);
  const std::string_view unknown = argc == 2 || first == "--help" || first == "--version" ? argv[argc - 1] : first;
  TLine()
      .Name(title)
      .Text(": unknown argument \"")
      .Name(unknown)
      .Text("\"; strelka --help tells what there is")
      .Write(STDERR_FILENO);
  return 2;
}

void ShowApplicationError(const char* message) {
  ShowErrorBox(startupBox.Connection != nullptr ? &startupBox : nullptr, "Application Error", message);
}

void TApplication::Shell::MakeWindow(TForm& design) {
  const TVisual visual = ChooseVisual(display, screen);
  const TPixelFormat format = DescribePixels(visual.Info.red_mask, visual.Info.green_mask, visual.Info.blue_mask,
                                             visual.Info.depth, visual.BitsPerPixel);
  {
    // Only what the shell uses: no pointer or key events, so that a moving
    // mouse never wakes the program.
    const TWindowDesign made{design.Left,   design.Top, design.Width,
                             design.Height, design.Caption, className,
                             MapPixel(format, PixelOf(design.Color)),
                             ExposureMask | StructureNotifyMask | PropertyChangeMask,
                             false};
    TErrorTrap trap(display);
    window = ::MakeWindow(display, screen, atoms, visual.Info, made);
    SetIcon(display, window, atoms, DecodeXpm(MAINICON_xpm));
    const std::string refused = trap.Sync();
    if (!refused.empty()) {
      window = None;
      throw std::runtime_error("Cannot create the window: " + refused);
    }
  }
  PrepareBox();
  picture = std::make_unique<TPicture>(display, window, visual.Info, visual.BitsPerPixel);
  Follow(design.Width, design.Height);
  design.Canvas = &canvas;
}

void TApplication::Shell::Loop() {
  while (!closed) {
    while (!closed && XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      try {
        Handle(event);
      } catch (...) {
        ShowError(std::current_exception());  // out of memory for a property
      }
    }
    if (window == None) {
      WindowGone();
      break;
    }
    try {
      FollowEvents();
    } catch (...) {
      ShowError(std::current_exception());
    }
    timers.RunDue([this](TTimer& timer) { Tick(timer); }, [this] { return closed; });
    if (closed) break;
    const int wait = timers.Wait(1000);
    WaitForEvents(display, wait < 0 ? 1000 : wait);
  }
}

void TApplication::Shell::Handle(const XEvent& event) {
  if (event.xany.window != window) return;
  switch (event.type) {
    case ClientMessage:
      // A close is WM_DELETE_WINDOW in format 32; the same bytes in another
      // format are not one.
      if (event.xclient.message_type == atoms.WmProtocols && event.xclient.format == 32 &&
          static_cast<Atom>(event.xclient.data.l[0]) == atoms.WmDeleteWindow) {
        closed = true;
      }
      break;
    case ConfigureNotify:
      // Sizes come from the server only: a synthetic one (send_event) is a
      // window manager's word on where the window stands (ICCCM 4.1.5), or
      // any client's.
      if (event.xconfigure.send_event != 0) {
        FollowPlace(event.xconfigure.x, event.xconfigure.y);
        break;
      }
      // Resized before any borders were told (by the user, under a manager
      // that tells none): a manager that comes later keeps that size.
      if (event.xconfigure.width != form->Width || event.xconfigure.height != form->Height) awaitingFrame = false;
      wantedWidth = event.xconfigure.width;
      wantedHeight = event.xconfigure.height;
      break;
    case ReparentNotify:
      placeKnown = false;  // a new frame, or none: its first word is where it starts
      break;
    case Expose: {
      const TPixelRect rect{event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                            event.xexpose.y + event.xexpose.height};
      exposed = exposed.Right <= exposed.Left
                    ? rect
                    : TPixelRect{std::min(exposed.Left, rect.Left), std::min(exposed.Top, rect.Top),
                                 std::max(exposed.Right, rect.Right), std::max(exposed.Bottom, rect.Bottom)};
      break;
    }
    case PropertyNotify:
      if (event.xproperty.atom == atoms.NetFrameExtents) PlaceFrame();
      break;
    case DestroyNotify:
      // Destroyed from outside; a synthetic one (any client may send it)
      // proves nothing.
      if (event.xdestroywindow.send_event == 0) window = None;
      break;
    default:
      break;
  }
}

// The window was destroyed by another client: as good as closed, unless
// the connection goes too within a second (a Wayland compositor that ends
// destroys its X windows first), which is the display lost: the handler
// ends the program with 1 and its line.
void TApplication::Shell::WindowGone() {
  XSync(display, False);
  for (const std::uint64_t until = NowMs() + 1000; NowMs() < until;) {
    WaitForEvents(display, static_cast<int>(until - NowMs()));
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
    }
  }
  closed = true;
}

// The size the window last had, then the parts the server asked to be
// shown again: from the kept picture.
void TApplication::Shell::FollowEvents() {
  if (window == None) return;
  const int width = wantedWidth, height = wantedHeight;
  wantedWidth = wantedHeight = 0;  // tried once, whatever comes of it
  if (width != 0 && (width != canvas.Width() || height != canvas.Height())) {
    Follow(width, height);
    exposed = {};  // all of it was shown
  }
  if (exposed.Right > exposed.Left) {
    const TPixelRect rect = exposed;
    exposed = {};
    Present({&rect, 1});
  }
}

// The picture follows the client area: what stays inside keeps its colour,
// new pixels get the background. Without the memory for it, nothing changes.
void TApplication::Shell::Follow(int width, int height) {
  picture->Reserve(width, height);
  if (picture->SameAsCanvas()) {
    canvas.MoveTo([&] { return picture->Adopt(width, height); });
  } else {
    canvas.Resize(width, height);
    picture->Adopt(width, height);
  }
  PresentAll();
}

// The window was made where the frame is designed to be, at the frame's
// size; once the window manager tells its borders, the client area shrinks
// by them. Where the desktop maximised or minimised the window, it stays so.
void TApplication::Shell::PlaceFrame() {
  std::array<long, 4> borders{};  // left, right, top, bottom
  if (!awaitingFrame || !FrameExtents(display, window, atoms, borders)) return;
  // Any client may set them: believed only where they leave a client area
  // within the designed frame.
  const bool within = std::all_of(borders.begin(), borders.end(), [](long border) { return border >= 0; }) &&
                      borders[0] + borders[1] < form->Width && borders[2] + borders[3] < form->Height;
  if (!within) return;
  awaitingFrame = false;
  if (std::all_of(borders.begin(), borders.end(), [](long border) { return border == 0; })) return;
  if (PlacedByDesktop(display, window, atoms)) return;
  const long width = form->Width - borders[0] - borders[1];
  const long height = form->Height - borders[2] - borders[3];
  XMoveResizeWindow(display, window, form->Left, form->Top, static_cast<unsigned>(width),
                    static_cast<unsigned>(height));
}

void TApplication::Shell::Tick(TTimer& timer) {
  canvas.ClearChangedRects();
  std::exception_ptr error;
  try {
    RunTick(timer);
  } catch (...) {
    error = std::current_exception();
  }
  Present(canvas.ChangedRects());
  if (error) ShowError(error);
}

// The box holds this thread, so no tick runs while it is open and boxes
// never nest; the timers start afresh when it closes, with no burst. The
// window goes on following its size and showing its picture meanwhile.
void TApplication::Shell::ShowError(const std::exception_ptr& error) {
  ShowErrorBox(&boxOwner, Application->Title, ErrorMessage(error));
  timers.Restart();
}

void TApplication::Shell::PrepareBox() {
  boxOwner = {display, screen, &atoms, window, className, [this](XEvent& event) {
                try {
                  Handle(event);
                  FollowEvents();
                } catch (...) {
                  // Already in the box that reports an error: the picture
                  // waits for the next size change.
                }
              }};
}
