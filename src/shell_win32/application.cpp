// The Win32 shell: registers the window class, makes the main form's window
// and its timers, runs the message loop and shows the error boxes. Messages
// the program does not handle go to DefWindowProc, so a repaint fills the
// exposed part with the button face and draws nothing else.
// Not supported: more than one form (only the first gets a window).

#include <windows.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell_win32/gdi_canvas.h"
#include "toolkit/application.h"
#include "toolkit/error_message.h"
#include "toolkit/timer.h"

namespace {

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
  const std::size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos && dot != 0) name.resize(dot);
  return Narrow(name);
}

// How the program was asked to show its window: maximised, minimised
// without activation, or normally.
int StartupShowCommand() {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  return (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : SW_SHOWNORMAL;
}

bool Running(const TTimer& timer) { return timer.Enabled && timer.OnTimer; }

}  // namespace

struct TApplication::Shell {
  Shell() = default;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;
  ~Shell() {
    if (window != nullptr) DestroyWindow(window);
  }

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Tick(UINT_PTR id);

  std::wstring className;
  std::unique_ptr<TForm> form;
  HWND window = nullptr;
  std::optional<TGdiCanvas> canvas;
  std::vector<TTimer*> timers;  // timer id n is timers[n - 1]
  bool holding = false;         // an error box is open
};

TApplication::TApplication() : Title(ProgramName()), shell_(std::make_unique<Shell>()) {}

TApplication::~TApplication() = default;

namespace {
TApplication application;
}  // namespace
TApplication* Application = &application;

void TApplication::Initialize() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  shell_->className = Widen(Title);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = Shell::Procedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, L"MAINICON");
  windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                      GetSystemMetrics(SM_CYSMICON), 0));
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  windowClass.lpszClassName = shell_->className.c_str();
  if (RegisterClassExW(&windowClass) == 0) throw std::runtime_error("Cannot register the window class");
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
  Shell& shell = *shell_;
  if (shell.form) throw std::logic_error("This application shows one form only");
  // Hidden until Run; the designed place and size are the outer frame's,
  // which this platform sets directly.
  shell.window = CreateWindowExW(0, shell.className.c_str(), Widen(form->Caption).c_str(), WS_OVERLAPPEDWINDOW,
                                 form->Left, form->Top, form->Width, form->Height, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
  if (shell.window == nullptr) throw std::runtime_error("Cannot create the window");
  SetWindowLongPtrW(shell.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&shell));
  shell.canvas.emplace(shell.window);
  form->Canvas = &*shell.canvas;
  for (TTimer* timer : form->Timers) {
    shell.timers.push_back(timer);
    if (Running(*timer) && SetTimer(shell.window, shell.timers.size(), timer->Interval, nullptr) == 0) {
      throw std::runtime_error("Not enough timers available");
    }
  }
  shell.form = std::move(form);
}

void TApplication::Run() {
  if (shell_->window == nullptr) return;
  ShowWindow(shell_->window, StartupShowCommand());
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void ShowApplicationError(const std::string& message) {
  std::fprintf(stderr, "Application Error: %s\n", message.c_str());
  MessageBoxW(nullptr, Widen(message).c_str(), L"Application Error", MB_ICONERROR | MB_OK);
}

// The box's own modal loop goes on dispatching timer messages; they are
// dropped while it is open, so boxes never nest. When it closes the timer
// starts afresh: the next tick is one interval later, with no burst.
void TApplication::Shell::Tick(UINT_PTR id) {
  if (holding || id == 0 || id > timers.size()) return;
  TTimer& timer = *timers[id - 1];
  if (!Running(timer)) return;
  try {
    timer.OnTimer(&timer);
  } catch (...) {
    std::wstring message = L"Out of memory", caption = L"Error";
    try {  // no exception may leave a window procedure
      message = Widen(ErrorMessage(std::current_exception()));
      caption = Widen(Application->Title);
    } catch (...) {
    }
    holding = true;
    MessageBoxW(window, message.c_str(), caption.c_str(), MB_ICONERROR | MB_OK);
    holding = false;
    SetTimer(window, id, timer.Interval, nullptr);
  }
}

LRESULT CALLBACK TApplication::Shell::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* shell = reinterpret_cast<Shell*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (shell != nullptr) {
    switch (message) {
      case WM_TIMER:
        shell->Tick(wParam);
        return 0;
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
