// The Win32 shell: the application's own window, the main form's window and
// its timers, the message loop and the error boxes. Messages the program
// does not handle go to DefWindowProc, so a repaint fills the exposed part
// with the button face and draws nothing else.
// The application's window has no size and is never seen: it carries the
// application's title and icon on the taskbar and in Alt+Tab, owns the main
// window (which so has no button of its own), and minimising either
// minimises the application: the main window hides until the button is
// clicked again.
// Where Windows says no (its heaps or handles short, days into a session),
// start-up says why and ends with 1; while running, what failed is tried
// again or put right (a drawing, a show, a timer, an icon, a title) and the
// program carries on. What another program sends is not believed where
// only the system can know (the main window's destruction, the loop's end).
// Not supported: more than one form (only the first gets a window).

#include <windows.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "shell_win32/gdi_canvas.h"
#include "toolkit/application.h"
#include "toolkit/error_message.h"
#include "toolkit/program_name.h"
#include "toolkit/timer.h"
#include "toolkit/timer_queue.h"
#include "toolkit/utf8.h"

// The program's own module, as the linker knows it: no call to ask.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16");

// The first exception a thread throws makes the C++ runtime's state for it
// (in emulated thread-local storage, allocated on first use): made at
// start, so that reporting memory that ran out needs none. Without it the
// first refused allocation ends the program through std::terminate.
// That state lives in a slot of the thread's own storage: where Windows
// gives none, the runtime aborts, which here (the first throw, made for
// nothing else) can only mean that: memory Windows lacks, said as such.
void NoSlotForExceptions(int /*signal*/) {
  std::fputs("Application Error: Out of memory\n", stderr);
  std::fflush(stderr);
  MessageBoxW(nullptr, L"Out of memory", L"Application Error", MB_ICONERROR | MB_OK);
  ExitProcess(1);
}
const bool exceptionsReady = [] {
  const auto before = std::signal(SIGABRT, NoSlotForExceptions);
  try {
    throw 0;
  } catch (int) {
  }
  std::signal(SIGABRT, before);
  return true;
}();

HINSTANCE Instance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

// Text between the program's UTF-8 and the system's UTF-16, converted by
// the program: it cannot fail.
std::wstring Widen(std::string_view text) {
  const std::u16string wide = EncodeUtf16(DecodeUtf8(text));
  return {wide.begin(), wide.end()};
}

std::string Narrow(std::wstring_view wide) {
  return EncodeUtf8(DecodeUtf16({reinterpret_cast<const char16_t*>(wide.data()), wide.size()}));
}

// UTF-8 text as wide characters in fixed room: reporting an error (memory
// that ran out) allocates nothing. Longer text is cut, with "…".
template <std::size_t Size>
void WidenInto(std::array<wchar_t, Size>& room, const char* text) {
  Utf16Into({reinterpret_cast<char16_t*>(room.data()), Size}, text);
}

// The program file's name, or nothing where the system will not say.
std::optional<std::string> ProgramName() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::nullopt;
    if (length < path.size()) {
      path.resize(length);
      return ProgramTitle(Narrow(path));
    }
    path.resize(path.size() * 2);
  }
}

// The system's words for an error, in fixed room; the number where it has
// none.
template <std::size_t Size>
void SystemReasonInto(std::array<wchar_t, Size>& room, DWORD error) {
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                      room.data(), static_cast<DWORD>(Size), nullptr);
  if (length == 0) {
    // "error N", by hand (the C library's wide formatting would be
    // imports of its own).
    std::array<char, 32> number{};
    std::snprintf(number.data(), number.size(), "error %lu", static_cast<unsigned long>(error));
    Utf16Into({reinterpret_cast<char16_t*>(room.data()), Size}, number.data());
    return;
  }
  // Its lines end with a full stop and a line break: the box and the line
  // want neither.
  std::size_t end = length;
  while (end > 0 && (room[end - 1] == L'\r' || room[end - 1] == L'\n' || room[end - 1] == L'.' || room[end - 1] == L' ')) {
    --end;
  }
  room[end] = L'\0';
}

// Start-up's failure: what could not be made, and the system's reason.
[[noreturn]] void Refused(const char* what) {
  const DWORD error = GetLastError();
  std::array<wchar_t, 256> reason{};
  SystemReasonInto(reason, error);
  throw std::runtime_error(std::string(what) + ": " + Narrow(reason.data()));
}

// How the program was asked to show its window: maximised, minimised
// without activation, or normally.
int StartupShowCommand() {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  return (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : SW_SHOWNORMAL;
}

// The window class of a form is named after its own class, as the platform
// does (TForm1): a fixed name, never one the system's controls have (a class
// named after the program file would hide "Button" or "Static" inside the
// process, and the error box would lose its button or its text). The name
// is read from the compiler's own for the class ("6TForm1": its length, then
// it, for a class at namespace scope), with no demangler linked in.
std::wstring ClassNameOf(const TForm& form) {
  const char* mangled = typeid(form).name();
  char* name = nullptr;
  const long length = std::strtol(mangled, &name, 10);
  if (name == mangled || length <= 0 || std::strlen(name) != static_cast<std::size_t>(length)) return L"TForm";
  return Widen(std::string(name, static_cast<std::size_t>(length)));
}

constexpr const wchar_t* kApplicationClass = L"TApplication";

// The program's icons, at both sizes; none where the system has not given
// them yet (they are asked again).
struct TIcons {
  HICON Big = nullptr, Small = nullptr;
};
TIcons LoadIcons() {
  return {LoadIconW(Instance(), L"MAINICON"),
          static_cast<HICON>(LoadImageW(Instance(), L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                        GetSystemMetrics(SM_CYSMICON), 0))};
}

void RegisterClassOf(const wchar_t* name, WNDPROC procedure, HBRUSH background, const TIcons& icons) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = Instance();
  windowClass.hIcon = icons.Big;
  windowClass.hIconSm = icons.Small;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = background;
  windowClass.lpszClassName = name;
  if (RegisterClassExW(&windowClass) == 0) Refused("Cannot register the window class");
}

// Shown, and seen to be: where the system did not show it, once more by
// another way.
bool Shown(HWND window, int command) {
  ShowWindow(window, command);
  if (IsWindowVisible(window)) return true;
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW |
                                                (command == SW_SHOWNA || command == SW_SHOWNOACTIVATE ? SWP_NOACTIVATE : 0));
  return IsWindowVisible(window) != FALSE;
}

}  // namespace

struct TApplication::Shell {
  Shell() = default;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;
  ~Shell() {
    if (window != nullptr && IsWindow(window)) DestroyWindow(window);
    if (application != nullptr) DestroyWindow(application);
  }

  static LRESULT CALLBACK ApplicationProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Minimise();
  void Restore();
  void Close();
  void Tick(UINT_PTR id);
  void ShowError(const char* message);
  void Arm(std::size_t index);
  void Mend();
  bool Unarmed() const;
  void Loop();

  HWND application = nullptr;
  std::unique_ptr<TForm> form;
  HWND window = nullptr;
  std::optional<TGdiCanvas> canvas;
  std::vector<TTimer*> timers;  // timer id n is timers[n - 1]
  std::vector<bool> armed;      // whether the system has timer n
  bool holding = false;         // an error box is open
  bool hidden = false;          // the main window, while the application is minimised
  bool titled = false;          // the title is the program file's name
  TIcons icons;                 // what the windows show, once the system gave it
  bool iconsSet = false;

  // The one shell, for the window procedures: a window's own data would be
  // one more call that can fail, and the program has one application.
  static Shell* current;
};

TApplication::Shell* TApplication::Shell::current = nullptr;

TApplication::~TApplication() = default;

namespace {
TApplication application;
}  // namespace
TApplication* Application = &application;

void TApplication::Initialize() {
  const std::optional<std::string> name = ProgramName();
  Title = name.value_or("strelka");
  shell_ = std::make_unique<Shell>();
  Shell* const shell = Shell::current = shell_.get();
  shell->titled = name.has_value();
  shell->icons = LoadIcons();
  RegisterClassOf(kApplicationClass, Shell::ApplicationProcedure, nullptr, shell->icons);
  // No size, in the middle of the screen, as the platform's own: the window
  // is only ever seen as its taskbar button.
  shell->application = CreateWindowExW(0, kApplicationClass, Widen(Title).c_str(),
                                       WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                                       GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                                       nullptr, nullptr, Instance(), nullptr);
  if (shell->application == nullptr) Refused("Cannot create the application window");
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
  if (!shell_) throw std::logic_error("The application is not initialised");
  Shell& shell = *shell_;
  if (shell.form) throw std::logic_error("This application shows one form only");
  const std::wstring className = ClassNameOf(*form);
  RegisterClassOf(className.c_str(), Shell::Procedure, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)),
                  shell.icons);
  // Hidden until Run; the designed place and size are the outer frame's,
  // which this platform sets directly.
  shell.window = CreateWindowExW(0, className.c_str(), Widen(form->Caption).c_str(), WS_OVERLAPPEDWINDOW,
                                 form->Left, form->Top, form->Width, form->Height, shell.application, nullptr,
                                 Instance(), nullptr);
  if (shell.window == nullptr) Refused("Cannot create the window");
  shell.canvas.emplace(shell.window);
  form->Canvas = &*shell.canvas;
  // Room first: nothing may fail once a timer runs.
  shell.timers.reserve(form->Timers.size());
  shell.armed.reserve(form->Timers.size());
  for (TTimer* timer : form->Timers) {
    shell.timers.push_back(timer);
    // Every timer keeps its rhythm; each tick reads whether it runs, as the
    // X11 shell's loop does.
    if (SetTimer(shell.window, shell.timers.size(), timer->Interval, nullptr) == 0) {
      throw std::runtime_error("Not enough timers available");
    }
    shell.armed.push_back(true);
  }
  shell.iconsSet = shell.icons.Big != nullptr && shell.icons.Small != nullptr;
  shell.form = std::move(form);
}

void TApplication::Run() {
  if (!shell_ || shell_->window == nullptr) return;
  Shell& shell = *shell_;
  const int show = StartupShowCommand();
  if (show == SW_SHOWMINNOACTIVE || show == SW_SHOWMINIMIZED || show == SW_MINIMIZE || show == SW_FORCEMINIMIZE ||
      show == SW_HIDE) {
    // Minimised: only the taskbar button shows, until the user restores it.
    // A hidden start is one too: a window nobody could bring back would
    // leave the program running unseen.
    shell.hidden = true;
    if (!Shown(shell.application, SW_SHOWMINNOACTIVE)) Refused("Cannot show the window");
  } else {
    SetWindowPos(shell.application, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    const int command = show == SW_SHOWMAXIMIZED || show == SW_SHOWNA || show == SW_SHOWNOACTIVATE ? show : SW_SHOWNORMAL;
    if (!Shown(shell.window, command)) Refused("Cannot show the window");
  }
  shell.Loop();
}

// Messages, one at a time, until the main window is truly gone: a WM_QUIT
// or a WM_DESTROY that another program posts ends nothing. A timer the
// system would not give back after a box is asked for again; meanwhile the
// loop wakes itself at the interval.
void TApplication::Shell::Loop() {
  const HWND form = window;
  int failures = 0;
  for (;;) {
    MSG message;
    BOOL got;
    if (Unarmed()) {
      got = PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);
      if (got == FALSE) {
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, timers.empty() ? INFINITE : timers.front()->Interval,
                                      QS_ALLINPUT) == WAIT_FAILED) {
          Sleep(10);
        }
        Mend();
        continue;
      }
      if (message.message == WM_QUIT) got = 0;
    } else {
      got = GetMessageW(&message, nullptr, 0, 0);
    }
    if (got == -1) {
      // The system could not give a message: an error, not the end. Tried
      // again; where it will not give one at all, start-up's way out.
      if (++failures < 100) {
        Sleep(10);
        continue;
      }
      // No tick runs under the box that says so.
      holding = true;
      Refused("Cannot take the window's messages");
    }
    failures = 0;
    // Our timers have no procedure: one in a timer message is another
    // program's address, which dispatching it would call.
    if ((message.message == WM_TIMER || message.message == 0x0118 /* WM_SYSTIMER */) && message.lParam != 0) continue;
    if (got != 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (!IsWindow(form)) return;
  }
}

int HandleCommandLine(int /*argc*/, char** /*argv*/) { return -1; }

// The box's text also goes to standard error, so that it is seen where no
// box can be shown (the system refuses it), and to a debugger's output.
void ShowApplicationError(const char* message) {
  std::fprintf(stderr, "Application Error: %s\n", message);
  std::fflush(stderr);
  std::array<wchar_t, 512> text{};
  WidenInto(text, message);
  OutputDebugStringW(text.data());
  MessageBoxW(nullptr, text.data(), L"Application Error", MB_ICONERROR | MB_OK);
}

void TApplication::Shell::ShowError(const char* message) {
  std::array<wchar_t, 512> text{};
  std::array<wchar_t, 128> caption{};
  WidenInto(text, message);
  WidenInto(caption, Application->Title.c_str());
  std::fprintf(stderr, "%s: %s\n", Application->Title.c_str(), message);
  std::fflush(stderr);
  OutputDebugStringW(text.data());
  holding = true;
  MessageBoxW(window, text.data(), caption.data(), MB_ICONERROR | MB_OK);
  holding = false;
}

// The box's own modal loop goes on dispatching timer messages; they are
// dropped while it is open, so boxes never nest. When it closes the timer
// starts afresh: the next tick is one interval later, with no burst.
void TApplication::Shell::Tick(UINT_PTR id) {
  // (None before the form is the shell's: a start-up box may be open.)
  if (holding || !form || id == 0 || id > timers.size()) return;
  Mend();
  TTimer& timer = *timers[id - 1];
  if (!TimerRuns(timer)) return;
  try {
    const TGdiCanvas::THold held(*canvas);
    RunTick(timer);
  } catch (...) {
    // Nothing here allocates (the error may be that memory ran out), and no
    // exception may leave a window procedure.
    ShowError(ErrorMessage(std::current_exception()));
    Arm(id - 1);
  }
}

void TApplication::Shell::Arm(std::size_t index) {
  armed[index] = SetTimer(window, index + 1, timers[index]->Interval, nullptr) != 0;
}

bool TApplication::Shell::Unarmed() const {
  for (const bool on : armed) {
    if (!on) return true;
  }
  return false;
}

// What the system refused before, asked for again: a timer after a box,
// the icons, the title from the program file's name.
void TApplication::Shell::Mend() {
  for (std::size_t i = 0; i < armed.size(); ++i) {
    if (!armed[i]) Arm(i);
  }
  if (!iconsSet) {
    const TIcons loaded = LoadIcons();
    if (icons.Big == nullptr) icons.Big = loaded.Big;
    if (icons.Small == nullptr) icons.Small = loaded.Small;
    if (icons.Big != nullptr && icons.Small != nullptr) {
      for (const HWND each : {application, window}) {
        SendMessageW(each, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons.Big));
        SendMessageW(each, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons.Small));
      }
      iconsSet = true;
    }
  }
  if (!titled) {
    if (const std::optional<std::string> name = ProgramName()) {
      Application->Title = *name;
      titled = SetWindowTextW(application, Widen(*name).c_str()) != FALSE;
    }
  }
}

// The application minimises as a whole: the main window hides and the
// taskbar button shows the application minimised.
// An open error box goes with it.
void TApplication::Shell::Minimise() {
  if (!hidden && window != nullptr) {
    hidden = true;
    ShowOwnedPopups(window, FALSE);
    ShowWindow(window, SW_HIDE);
  }
}

// Back from the taskbar: the main window shows again as it was (the first
// time: in its designed place), painted afresh, and the focus goes to it, or
// to the error box it waits for, which comes back in front of it. Where
// the system does not show it, it stays hidden, and the next restore tries
// again.
void TApplication::Shell::Restore() {
  if (!hidden || window == nullptr) return;
  if (!Shown(window, SW_SHOW)) return;
  hidden = false;
  if (canvas) canvas->Forget();
  ShowOwnedPopups(window, TRUE);
  SetForegroundWindow(GetLastActivePopup(window));
}

LRESULT CALLBACK TApplication::Shell::ApplicationProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Shell* const shell = current;
  if (shell != nullptr && window == shell->application) {
    switch (message) {
      case 0x0313:  // WM_POPUPSYSTEMMENU
        // Its system menu, which no user can open on a window of no size:
        // another program's, and its loop would hold the program for good,
        // nobody seeing it to end it.
        return 0;
      case WM_SYSCOMMAND:
        // A window of no size has nothing to move, size or maximise: such a
        // command (any program may post one) would only start a loop of the
        // system's own that takes the end of the program with it.
        switch (wParam & 0xFFF0) {
          case SC_MINIMIZE:
            shell->Minimise();
            break;  // and the application's button shows it minimised
          case SC_RESTORE: {
            const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
            shell->Restore();
            return result;
          }
          case SC_CLOSE:
            shell->Close();
            return 0;
          default:
            return 0;
        }
        break;
      case WM_ACTIVATE:
        // Chosen with Alt+Tab or the taskbar: the focus goes on to the main
        // window, or to the error box that it is waiting for.
        if (LOWORD(wParam) != WA_INACTIVE && !shell->hidden && shell->window != nullptr) {
          SetActiveWindow(GetLastActivePopup(shell->window));
          return 0;
        }
        break;
      case WM_CLOSE:
        shell->Close();
        return 0;
      default:
        break;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Closing the application (its taskbar button's Close) closes the main
// window, as closing that does: not while an error box waits for an answer.
void TApplication::Shell::Close() {
  if (holding || window == nullptr) return;
  // Sent where it cannot be posted (the queue full, the system short).
  if (PostMessageW(window, WM_CLOSE, 0, 0) == FALSE) SendMessageW(window, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK TApplication::Shell::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Shell* const shell = current;
  if (shell != nullptr && window == shell->window) {
    switch (message) {
      case WM_TIMER:
        shell->Tick(wParam);
        return 0;
      case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_MINIMIZE) {
          // An owned window would shrink to a title bar on the desktop.
          if (PostMessageW(shell->application, WM_SYSCOMMAND, SC_MINIMIZE, 0) == FALSE) shell->Minimise();
          return 0;
        }
        if (shell->hidden && (wParam & 0xFFF0) != SC_CLOSE) {
          // Minimised with the application, only the taskbar reaches it: a
          // restore is the application's; the rest (a menu, a move, a size,
          // the system's own boxes) nobody would see.
          if ((wParam & 0xFFF0) == SC_RESTORE) PostMessageW(shell->application, WM_SYSCOMMAND, SC_RESTORE, 0);
          return 0;
        }
        break;
      case WM_CLOSE:
        if (shell->holding) return 0;  // the error box is answered first
        break;
      default:
        break;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
