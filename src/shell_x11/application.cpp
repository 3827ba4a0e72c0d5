// The X11 shell, on libxcb: answers the command line, makes the main form's
// window, runs the message loop on the main thread (one connection, one
// poll, never a wait inside libxcb), delivers its timers' ticks and shows
// the error boxes.
// Supported: any X server (Xwayland included), with or without a window
// manager; true-colour screens of 15 to 32 bits a pixel; MIT-SHM where the
// server can share our memory and a segment can be had, the pixels sent
// where not.
// Not supported: more than one form (a second is refused); screens of fewer
// than 15 bits (start-up says so).

#include <unistd.h>
#include <xcb/shm.h>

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
#include "shell_x11/display.h"
#include "shell_x11/error_box.h"
#include "shell_x11/line.h"
#include "shell_x11/picture.h"
#include "shell_x11/process.h"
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

// The program file's name: as the system knows it, or, where it will not
// say (no /proc), as the program was started.
std::string ProgramName() {
  std::array<char, PATH_MAX> path{};
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length > 0) return ProgramTitle({path.data(), static_cast<std::size_t>(length)});
  return ProgramTitle(program_invocation_name != nullptr && *program_invocation_name != '\0' ? program_invocation_name
                                                                                             : "strelka");
}

template <class Event>
const Event& As(const xcb_generic_event_t& event) {
  return reinterpret_cast<const Event&>(event);
}

// Sent by another client (any may send any event), not by the server.
bool Synthetic(const xcb_generic_event_t& event) { return (event.response_type & 0x80) != 0; }

}  // namespace

struct TApplication::Shell {
  Shell() = default;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;
  ~Shell() {
    if (connection == nullptr) return;
    picture.reset();
    if (window != 0) xcb_destroy_window(connection, window);
    form.reset();
    xcb_disconnect(connection);
  }

  void MakeWindow(TForm& design);
  void Show();
  void Loop();
  void Drain();
  void Handle(const xcb_generic_event_t& event);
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

  xcb_connection_t* connection = nullptr;
  const xcb_screen_t* screen = nullptr;
  TAtoms atoms{};
  bool sharing = false;  // the server offers MIT-SHM
  std::uint8_t shmMajor = 0;
  // What the error boxes need, made with the window: reporting an error
  // (memory that ran out) needs nothing new.
  TBoxKit kit;
  std::string className;
  std::unique_ptr<TForm> form;
  xcb_window_t window = 0;
  xcb_colormap_t colormap = 0;
  std::unique_ptr<TPicture> picture;
  TBoxOwner boxOwner;
  // Draws into the picture's image where the visual stores pixels as the
  // canvas does; otherwise it keeps its own, which the picture converts.
  TRasterCanvas canvas{0, 0};
  TTimerQueue timers{NowMs};
  TOwned<xcb_generic_event_t> next;  // taken from libxcb's queue, not yet handled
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
  // Where the window is on the screen, for the error box to centre on:
  // from the server's own word while it has no frame, else from the window
  // manager's (ICCCM 4.1.5).
  TPlace place;
  bool framed = false;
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
  PrepareProcess(Title);
  shell_ = std::make_unique<Shell>();
  Shell& shell = *shell_;
  const TDisplay display = OpenDisplay();
  xcb_connection_t* connection = shell.connection = display.Connection;
  Connected(connection, display.Name);
  shell.screen = ScreenOf(xcb_get_setup(connection), display.Screen);
  shell.className = Title;
  // What start-up asks of the server first, in one round trip: the atoms,
  // the shared memory's extension, the keyboard for the box.
  xcb_prefetch_extension_data(connection, &xcb_shm_id);
  TAtomRequests atoms(connection);
  TBoxKitRequests kit(connection, shell.screen);
  shell.atoms = atoms.Take();
  shell.kit = kit.Take(shell.atoms, Title, {Title, "Application Error"});
  OpeningDone();
  // Answered by now (later requests have been): no wait inside libxcb.
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
  CheckConnection(connection);
  shell.sharing = shm != nullptr && shm->present != 0;
  if (shell.sharing) {
    SetSharedMemoryErrors(shm->first_error);
    shell.shmMajor = shm->major_opcode;
  }
  startupBox = {&shell.kit, 0, nullptr, {}};
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
  if (!shell_) throw std::logic_error("The application is not initialised");
  if (shell_->form) throw std::logic_error("This application shows one form only");
  shell_->MakeWindow(*form);
  for (TTimer* timer : form->Timers) shell_->timers.Add(*timer);
  shell_->form = std::move(form);
}

void TApplication::Run() {
  if (!shell_ || shell_->window == 0) return;
  shell_->Show();
  Running();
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
  ShowErrorBox(startupBox.Kit != nullptr ? &startupBox : nullptr, "Application Error", message);
}

void TApplication::Shell::MakeWindow(TForm& design) {
  const TVisual visual = ChooseVisual(xcb_get_setup(connection), screen);
  const TPixelFormat format =
      DescribePixels(visual.RedMask, visual.GreenMask, visual.BlueMask, visual.Depth, visual.BitsPerPixel);
  TRequests requests(connection, true);
  if (!visual.Own) {
    colormap = xcb_generate_id(connection);
    requests.Add(xcb_create_colormap_checked(connection, XCB_COLORMAP_ALLOC_NONE, colormap, screen->root, visual.Id));
  }
  // Only what the shell uses: no pointer or key events, so that a moving
  // mouse never wakes the program.
  const TWindowDesign made{design.Left,
                           design.Top,
                           design.Width,
                           design.Height,
                           visual.Id,
                           visual.Depth,
                           colormap,
                           MapPixel(format, PixelOf(design.Color)),
                           XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE,
                           false};
  window = ::MakeWindow(screen, atoms, made, WindowTexts(design.Caption, className), requests);
  SetIcon(window, atoms, DecodeXpm(MAINICON_xpm), requests);
  picture = std::make_unique<TPicture>(connection, window, visual, sharing, requests);
  // The picture's room first: the server's word on its shared memory, in
  // the same round trip as its word on the window.
  picture->Reserve(design.Width, design.Height);
  if (const std::optional<TXError> refused = requests.Wait()) {
    picture.reset();
    window = 0;
    throw std::runtime_error(std::string("Cannot create the window: ") + ErrorText(refused->Code));
  }
  place = {design.Left, design.Top, design.Width, design.Height};
  PrepareBox();
  Follow(design.Width, design.Height);
  design.Canvas = &canvas;
}

// Mapped, and seen to be: a window the server would not show leaves
// nothing to look at or close, so that is start-up's failure.
void TApplication::Shell::Show() {
  TRequests map(connection, true);
  map.Add(xcb_map_window_checked(connection, window));
  // The error box's font, behind the map: the window is not kept waiting
  // for it, and both are answered in one round trip.
  FinishKit(kit, kOutOfMemory);
  if (const std::optional<TXError> refused = map.Wait()) {
    throw std::runtime_error(std::string("Cannot show the window: ") + ErrorText(refused->Code));
  }
  awaitingFrame = true;
}

void TApplication::Shell::Loop() {
  while (!closed) {
    Drain();
    if (closed) break;
    if (window == 0) {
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
    // Events libxcb read with a reply meanwhile are handled before any sleep.
    next.reset(xcb_poll_for_queued_event(connection));
    if (next) continue;
    const int wait = timers.Wait(1000);
    WaitForServer(connection, wait < 0 ? 1000 : wait);
  }
}

// Every event the server has sent so far, each handled, until the window
// is gone (what follows is WindowGone's); the connection's end ends the
// program.
void TApplication::Shell::Drain() {
  while (!closed && window != 0) {
    TOwned<xcb_generic_event_t> event(next ? next.release() : xcb_poll_for_event(connection));
    if (!event) break;
    try {
      Handle(*event);
    } catch (...) {
      ShowError(std::current_exception());  // out of memory for a property
    }
  }
  CheckConnection(connection);
}

void TApplication::Shell::Handle(const xcb_generic_event_t& event) {
  switch (event.response_type & 0x7F) {
    case 0: {
      const TXError error = ErrorOf(As<xcb_generic_error_t>(event));
      ErrorArrived(error);
      // A picture the server did not take (short of memory, its graphics
      // context freed by another client) is shown again whole.
      if (error.Major == XCB_PUT_IMAGE || (sharing && error.Major == shmMajor && error.Minor == XCB_SHM_PUT_IMAGE)) {
        exposed = {0, 0, canvas.Width(), canvas.Height()};
      }
      break;
    }
    case XCB_CLIENT_MESSAGE: {
      // A close is WM_DELETE_WINDOW in format 32; the same bytes in another
      // format are not one.
      const auto& message = As<xcb_client_message_event_t>(event);
      if (message.window == window && message.type == atoms.WmProtocols && message.format == 32 &&
          message.data.data32[0] == atoms.WmDeleteWindow) {
        closed = true;
      }
      break;
    }
    case XCB_CONFIGURE_NOTIFY: {
      const auto& configure = As<xcb_configure_notify_event_t>(event);
      if (configure.window != window) break;
      // Sizes come from the server only: a synthetic one is a window
      // manager's word on where the window stands (ICCCM 4.1.5), or any
      // client's.
      if (Synthetic(event)) {
        FollowPlace(configure.x, configure.y);
        place.X = configure.x, place.Y = configure.y;
        break;
      }
      // Resized before any borders were told (by the user, under a manager
      // that tells none): a manager that comes later keeps that size.
      if (configure.width != form->Width || configure.height != form->Height) awaitingFrame = false;
      wantedWidth = configure.width;
      wantedHeight = configure.height;
      place.Width = configure.width, place.Height = configure.height;
      if (!framed) place.X = configure.x, place.Y = configure.y;
      break;
    }
    case XCB_REPARENT_NOTIFY: {
      const auto& reparent = As<xcb_reparent_notify_event_t>(event);
      if (reparent.window != window) break;
      placeKnown = false;  // a new frame, or none: its first word is where it starts
      framed = reparent.parent != screen->root;
      if (!framed) place.X = reparent.x, place.Y = reparent.y;
      break;
    }
    case XCB_EXPOSE: {
      const auto& expose = As<xcb_expose_event_t>(event);
      if (expose.window != window) break;
      const TPixelRect rect{expose.x, expose.y, expose.x + expose.width, expose.y + expose.height};
      exposed = exposed.Right <= exposed.Left
                    ? rect
                    : TPixelRect{std::min(exposed.Left, rect.Left), std::min(exposed.Top, rect.Top),
                                 std::max(exposed.Right, rect.Right), std::max(exposed.Bottom, rect.Bottom)};
      break;
    }
    case XCB_PROPERTY_NOTIFY: {
      const auto& property = As<xcb_property_notify_event_t>(event);
      if (property.window == window && property.atom == atoms.NetFrameExtents) PlaceFrame();
      break;
    }
    case XCB_DESTROY_NOTIFY:
      // Destroyed from outside; a synthetic one (any client may send it)
      // proves nothing.
      if (As<xcb_destroy_notify_event_t>(event).window == window && !Synthetic(event)) window = 0;
      break;
    default:
      break;
  }
}

// The window was destroyed by another client: as good as closed, unless
// the connection goes too within a second (a Wayland compositor that ends
// destroys its X windows first), which is the display lost: the program
// ends with 1 and its line.
void TApplication::Shell::WindowGone() {
  for (const std::uint64_t until = NowMs() + 1000; NowMs() < until;) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) std::free(event);
    CheckConnection(connection);
    WaitForServer(connection, static_cast<int>(until - NowMs()));
  }
  closed = true;
}

// The size the window last had, then the parts the server asked to be
// shown again: from the kept picture.
void TApplication::Shell::FollowEvents() {
  if (window == 0) return;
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
  std::array<std::int32_t, 4> borders{};  // left, right, top, bottom
  if (!awaitingFrame || !FrameExtents(connection, window, atoms, borders)) return;
  // Any client may set them: believed only where they leave a client area
  // within the designed frame.
  // (Summed wide: any client may set any numbers.)
  const bool negative = std::any_of(borders.begin(), borders.end(), [](std::int32_t border) { return border < 0; });
  const bool within = !negative && std::int64_t{borders[0]} + borders[1] < form->Width &&
                      std::int64_t{borders[2]} + borders[3] < form->Height;
  if (!within) return;
  awaitingFrame = false;
  if (std::all_of(borders.begin(), borders.end(), [](std::int32_t border) { return border == 0; })) return;
  if (PlacedByDesktop(connection, window, atoms)) return;
  const std::array<std::uint32_t, 4> values{static_cast<std::uint32_t>(form->Left), static_cast<std::uint32_t>(form->Top),
                                            static_cast<std::uint32_t>(form->Width - borders[0] - borders[1]),
                                            static_cast<std::uint32_t>(form->Height - borders[2] - borders[3])};
  xcb_configure_window(connection, window,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       values.data());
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
  boxOwner = {&kit, window, &place, [this](const xcb_generic_event_t& event) {
                try {
                  Handle(event);
                  FollowEvents();
                } catch (...) {
                  // Already in the box that reports an error: the picture
                  // waits for the next size change.
                }
              }};
}
