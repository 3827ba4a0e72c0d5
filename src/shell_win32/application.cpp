// The Win32 shell: the application's own window, the main form's window and
// its timers, the message loop and the error boxes. Messages the program
// does not handle go to DefWindowProc, so a repaint fills the exposed part
// with the button face and draws nothing else.
// The application's window has no size and is never seen: it carries the
// application's title and icon on the taskbar and in Alt+Tab, owns the main
// window (which so has no button of its own), and minimising either
// minimises the application: the main window hides until the button is
// clicked again.
// Not supported: more than one form (only the first gets a window).

#include <windows.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell_win32/gdi_canvas.h"
#include "toolkit/application.h"
#include "toolkit/error_message.h"
#include "toolkit/program_name.h"
#include "toolkit/timer.h"
#include "toolkit/timer_queue.h"

namespace {

// The first exception a thread throws makes the C++ runtime's state for it
// (in emulated thread-local storage, allocated on first use): made at
// start, so that reporting memory that ran out needs none. Without it the
// first refused allocation ends the program through std::terminate.
const bool exceptionsReady = [] {
  try {
    throw 0;
  } catch (int) {
  }
  return true;
}();

std::wstring Widen(const std::string& text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string Narrow(const std::wstring& wide) {
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr,
                      nullptr);
  return text;
}

std::string ProgramName() {
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = 0;
  while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) == path.size()) {
    path.resize(path.size() * 2);
  }
  path.resize(length);
  return ProgramTitle(Narrow(path));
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

void RegisterClassOf(const wchar_t* name, WNDPROC procedure, HBRUSH background) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, L"MAINICON");
  windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                      GetSystemMetrics(SM_CYSMICON), 0));
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = background;
  windowClass.lpszClassName = name;
  if (RegisterClassExW(&windowClass) == 0) throw std::runtime_error("Cannot register the window class");
}

}  // namespace

struct TApplication::Shell {
  Shell() = default;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;
  ~Shell() {
    if (window != nullptr) DestroyWindow(window);
    if (application != nullptr) DestroyWindow(application);
  }

  static LRESULT CALLBACK ApplicationProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Minimise();
  void Restore();
  void Close();
  void Tick(UINT_PTR id);

  HWND application = nullptr;
  std::unique_ptr<TForm> form;
  HWND window = nullptr;
  std::optional<TGdiCanvas> canvas;
  std::vector<TTimer*> timers;  // timer id n is timers[n - 1]
  bool holding = false;         // an error box is open
  bool hidden = false;          // the main window, while the application is minimised
};

TApplication::~TApplication() = default;

namespace {
TApplication application;
}  // namespace
TApplication* Application = &application;

void TApplication::Initialize() {
  Title = ProgramName();
  shell_ = std::make_unique<Shell>();
  RegisterClassOf(kApplicationClass, Shell::ApplicationProcedure, nullptr);
  // No size, in the middle of the screen, as the platform's own: the window
  // is only ever seen as its taskbar button.
  shell_->application = CreateWindowExW(0, kApplicationClass, Widen(Title).c_str(),
                                        WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                                        GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (shell_->application == nullptr) throw std::runtime_error("Cannot create the application window");
  SetWindowLongPtrW(shell_->application, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(shell_.get()));
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
  if (!shell_) throw std::logic_error("The application is not initialised");
  Shell& shell = *shell_;
  if (shell.form) throw std::logic_error("This application shows one form only");
  const std::wstring className = ClassNameOf(*form);
  RegisterClassOf(className.c_str(), Shell::Procedure, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)));
  // Hidden until Run; the designed place and size are the outer frame's,
  // which this platform sets directly.
  shell.window = CreateWindowExW(0, className.c_str(), Widen(form->Caption).c_str(), WS_OVERLAPPEDWINDOW,
                                 form->Left, form->Top, form->Width, form->Height, shell.application, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
  if (shell.window == nullptr) throw std::runtime_error("Cannot create the window");
  SetWindowLongPtrW(shell.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&shell));
  shell.canvas.emplace(shell.window);
  form->Canvas = &*shell.canvas;
  for (TTimer* timer : form->Timers) {
    shell.timers.push_back(timer);
    // Every timer keeps its rhythm; each tick reads whether it runs, as the
    // X11 shell's loop does.
    if (SetTimer(shell.window, shell.timers.size(), timer->Interval, nullptr) == 0) {
      throw std::runtime_error("Not enough timers available");
    }
  }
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
    ShowWindow(shell.application, SW_SHOWMINNOACTIVE);
  } else {
    SetWindowPos(shell.application, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ShowWindow(shell.window, show == SW_SHOWMAXIMIZED || show == SW_SHOWNA || show == SW_SHOWNOACTIVATE ? show
                                                                                                    : SW_SHOWNORMAL);
  }
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

int HandleCommandLine(int /*argc*/, char** /*argv*/) { return -1; }

namespace {

// UTF-8 text as the system's wide characters, in fixed room: reporting an
// error (memory that ran out) allocates nothing. Longer text is cut.
template <std::size_t Size>
void WidenInto(std::array<wchar_t, Size>& room, const char* text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, room.data(), static_cast<int>(Size));
  if (length <= 0) room[0] = L'\0';
  room[Size - 1] = L'\0';
}

}  // namespace

void ShowApplicationError(const char* message) {
  std::fprintf(stderr, "Application Error: %s\n", message);
  std::array<wchar_t, 512> text{};
  WidenInto(text, message);
  MessageBoxW(nullptr, text.data(), L"Application Error", MB_ICONERROR | MB_OK);
}

// The box's own modal loop goes on dispatching timer messages; they are
// dropped while it is open, so boxes never nest. When it closes the timer
// starts afresh: the next tick is one interval later, with no burst.
void TApplication::Shell::Tick(UINT_PTR id) {
  if (holding || id == 0 || id > timers.size()) return;
  TTimer& timer = *timers[id - 1];
  if (!TimerRuns(timer)) return;
  try {
    RunTick(timer);
  } catch (...) {
    // Nothing here allocates (the error may be that memory ran out), and no
    // exception may leave a window procedure.
    const std::exception_ptr error = std::current_exception();
    std::array<wchar_t, 512> message{};
    std::array<wchar_t, 128> caption{};
    WidenInto(message, ErrorMessage(error));
    WidenInto(caption, Application->Title.c_str());
    holding = true;
    MessageBoxW(window, message.data(), caption.data(), MB_ICONERROR | MB_OK);
    holding = false;
    SetTimer(window, id, timer.Interval, nullptr);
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
// time: in its designed place), and the focus goes to it, or to the error
// box it waits for, which comes back in front of it.
void TApplication::Shell::Restore() {
  if (!hidden || window == nullptr) return;
  hidden = false;
  ShowWindow(window, SW_SHOW);
  ShowOwnedPopups(window, TRUE);
  SetForegroundWindow(GetLastActivePopup(window));
}

LRESULT CALLBACK TApplication::Shell::ApplicationProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* shell = reinterpret_cast<Shell*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (shell != nullptr) {
    switch (message) {
      case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
          case SC_MINIMIZE:
            shell->Minimise();
            break;
          case SC_RESTORE: {
            const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
            shell->Restore();
            return result;
          }
          case SC_CLOSE:
            shell->Close();
            return 0;
          default:
            break;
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
  if (!holding && window != nullptr) PostMessageW(window, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK TApplication::Shell::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* shell = reinterpret_cast<Shell*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (shell != nullptr) {
    switch (message) {
      case WM_TIMER:
        shell->Tick(wParam);
        return 0;
      case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_MINIMIZE) {
          // An owned window would shrink to a title bar on the desktop.
          PostMessageW(shell->application, WM_SYSCOMMAND, SC_MINIMIZE, 0);
          return 0;
        }
        break;
      case WM_CLOSE:
        if (shell->holding) return 0;  // the error box is answered first
        break;
      case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
      case WM_NCDESTROY:
        shell->window = nullptr;
        break;
      default:
        break;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
