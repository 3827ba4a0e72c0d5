// Test helper, run under Wine beside the program: says what the program asks
// the system for and what the system shows of it, so the tests compare
// against that and not a guess. Writes its lines to OUT.
//   probe colours OUT
//     btnface R G B
//     client X Y WIDTH HEIGHT          (of the window "Form1", on the screen)
//     class NAME                       (its window class)
//   probe taskbar OUT PROGRAM          (on a desktop with a taskbar)
//     Starts PROGRAM and, once its window "Form1" shows, the taskbar's view
//     of it; then closes Form1:
//     button TEXT      a window of PROGRAM's that the taskbar rules give a
//                      button: shown, not a tool window, unowned (or
//                      WS_EX_APPWINDOW)
//     taskbar TEXT     a button shown on the desktop's taskbar (Shell_TrayWnd's
//                      children, each named after the window it stands for)
//     exit CODE
//   probe box CAPTION OUT
//     The message box CAPTION's parts, on the screen, once it shows:
//     text X Y WIDTH HEIGHT TEXT, icon X Y WIDTH HEIGHT, button X Y WIDTH HEIGHT TEXT
//     owner TEXT, owner-enabled 0|1   (the window it is modal to)
//   probe start SHOW PROGRAM
//     Starts PROGRAM with the show command SHOW (a number, as a caller's
//     STARTUPINFO gives it), waits for it and ends with its exit code.
//   probe taskbar-close TITLE
//     What the taskbar's Close does to the application window TITLE:
//     WM_SYSCOMMAND SC_CLOSE.
//   probe taskbar-minimise TITLE, probe taskbar-restore TITLE
//     What the taskbar's button does to the application window TITLE:
//     WM_SYSCOMMAND SC_MINIMIZE, SC_RESTORE.
//   probe post-close CLASS TITLE
//     WM_CLOSE posted to the window of that class (- for any) and title, as
//     another program may.
//   probe post CLASS TITLE MESSAGE WPARAM LPARAM
//     Any message (numbers, 0x... too) posted to the window of that class
//     (- for any) and title.
//   probe hit TITLE min|max|close OUT
//     "X Y": the middle, on the screen, of that caption button of the
//     window TITLE, as the window's own hit test finds it.
//   probe windows TITLE OUT
//     Form1 and the application window TITLE: shown, minimised, maximised,
//     enabled, where, style, and the popup that stands for it.
//   probe foreground OUT
//     The foreground window's title.
//   probe error-icon R G B OUT.ppm
//     The system's error icon, as a message box shows it, over R G B.
//   probe fuzz TITLE SEED MS OUT [COUNT [SKIP]]
//     For MS milliseconds, random messages posted to Form1 and to the
//     application window TITLE, as any program may post them (numbers below
//     WM_USER and a few above, any parameters): never the closes a user
//     gives (WM_CLOSE, SC_CLOSE), nor to Form1 what opens a menu, a move,
//     a size or a box of the system's; WM_QUIT and WM_DESTROY among them. Then
//     "posted N refused M" (the system refuses some, those that carry
//     pointers), and the last few posted, "last WINDOW MESSAGE WPARAM".
//     With COUNT, no more than that many are tried (the same ones again),
//     the first SKIP of them not posted.
//   probe picture TICKS OUT.ppm [WxH@K ...]
//     The picture the core's ticks draw with this system's GDI (its own
//     ellipses, its button face) in a client area of WxH (after K ticks;
//     477x325 from the start by default), as the window keeps it: what
//     stays inside keeps its colour, new parts are the button face.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "headless_run.h"

namespace {

std::FILE* out = nullptr;

std::string Narrow(const wchar_t* wide) {
  std::string text(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), static_cast<int>(text.size()), nullptr, nullptr);
  if (!text.empty()) text.pop_back();  // its NUL
  return text;
}

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// Polls for up to 30 s.
template <class Find>
HWND Wait(Find find) {
  for (int i = 0; i < 1500; ++i) {
    if (HWND found = find()) return found;
    Sleep(20);
  }
  return nullptr;
}

int Colours() {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  std::fprintf(out, "btnface %u %u %u\n", GetRValue(face), GetGValue(face), GetBValue(face));
  HWND window = FindWindowW(nullptr, L"Form1");
  if (window == nullptr) return 1;
  RECT client{};
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  std::fprintf(out, "client %ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
  wchar_t kind[64] = L"";
  GetClassNameW(window, kind, 64);
  std::fprintf(out, "class %s\n", Narrow(kind).c_str());
  return 0;
}

struct ProcessWindows {
  DWORD process;
  std::vector<HWND> windows;
};

BOOL CALLBACK CollectOfProcess(HWND window, LPARAM data) {
  auto& found = *reinterpret_cast<ProcessWindows*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == found.process) found.windows.push_back(window);
  return TRUE;
}

BOOL CALLBACK PrintTaskbarButton(HWND button, LPARAM) {
  const auto stands_for = reinterpret_cast<HWND>(static_cast<INT_PTR>(GetDlgCtrlID(button)));
  if (IsWindowVisible(button) && IsWindow(stands_for)) std::fprintf(out, "taskbar %s\n", Narrow(TextOf(stands_for).c_str()).c_str());
  return TRUE;
}

int Taskbar(const wchar_t* program) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  std::wstring command = std::wstring(L"\"") + program + L"\"";
  if (!CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
    return 1;
  }
  ProcessWindows of{started.dwProcessId, {}};
  HWND form = Wait([&]() -> HWND {
    of.windows.clear();
    EnumWindows(CollectOfProcess, reinterpret_cast<LPARAM>(&of));
    for (HWND window : of.windows) {
      if (IsWindowVisible(window) && TextOf(window) == L"Form1") return window;
    }
    return nullptr;
  });
  if (form == nullptr) return 1;
  Sleep(1000);  // for the taskbar to catch up
  of.windows.clear();
  EnumWindows(CollectOfProcess, reinterpret_cast<LPARAM>(&of));
  for (HWND window : of.windows) {
    const LONG_PTR extended = GetWindowLongPtrW(window, GWL_EXSTYLE);
    const bool owned = GetWindow(window, GW_OWNER) != nullptr;
    if (IsWindowVisible(window) && (extended & WS_EX_TOOLWINDOW) == 0 &&
        (!owned || (extended & WS_EX_APPWINDOW) != 0)) {
      std::fprintf(out, "button %s\n", Narrow(TextOf(window).c_str()).c_str());
    }
  }
  if (HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr)) EnumChildWindows(tray, PrintTaskbarButton, 0);
  PostMessageW(form, WM_CLOSE, 0, 0);
  WaitForSingleObject(started.hProcess, 30000);
  DWORD code = 259;
  GetExitCodeProcess(started.hProcess, &code);
  std::fprintf(out, "exit %lu\n", code);
  return 0;
}

BOOL CALLBACK PrintBoxPart(HWND part, LPARAM) {
  wchar_t kind[64] = L"";
  GetClassNameW(part, kind, 64);
  RECT r{};
  GetWindowRect(part, &r);
  const std::string text = Narrow(TextOf(part).c_str());
  const LONG_PTR style = GetWindowLongPtrW(part, GWL_STYLE);
  const char* name = nullptr;
  if (_wcsicmp(kind, L"Static") == 0) {
    name = (style & SS_TYPEMASK) == SS_ICON ? "icon" : "text";
  } else if (_wcsicmp(kind, L"Button") == 0) {
    name = "button";
  }
  if (name != nullptr && IsWindowVisible(part)) {
    std::fprintf(out, "%s %ld %ld %ld %ld %s\n", name, r.left, r.top, r.right - r.left, r.bottom - r.top, text.c_str());
  }
  return TRUE;
}

int Box(const wchar_t* caption) {
  HWND box = Wait([&] {
    HWND found = FindWindowW(L"#32770", caption);
    return found != nullptr && IsWindowVisible(found) ? found : nullptr;
  });
  if (box == nullptr) return 1;
  Sleep(300);  // drawn
  EnumChildWindows(box, PrintBoxPart, 0);
  // Modal to its owner: owned by it, and the owner takes no input meanwhile.
  HWND owner = GetWindow(box, GW_OWNER);
  if (owner != nullptr) {
    std::fprintf(out, "owner %s\n", Narrow(TextOf(owner).c_str()).c_str());
    std::fprintf(out, "owner-enabled %d\n", IsWindowEnabled(owner) ? 1 : 0);
  }
  return 0;
}

// The system's error icon as a message box shows it, drawn over a
// background of R G B, into a picture of its own.
int ErrorIcon(int red, int green, int blue, const wchar_t* path) {
  const int size = GetSystemMetrics(SM_CXICON);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ was = SelectObject(dc, bitmap);
  const RECT all{0, 0, size, size};
  HBRUSH background = CreateSolidBrush(RGB(red, green, blue));
  FillRect(dc, &all, background);
  DeleteObject(background);
  DrawIconEx(dc, 0, 0, LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_HAND)), size, size, 0, nullptr, DI_NORMAL);
  GdiFlush();
  std::FILE* file = _wfopen(path, L"wb");
  bool written = file != nullptr;
  if (written) {
    std::fprintf(file, "P6\n%d %d\n255\n", size, size);
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    for (int i = 0; i < size * size; ++i) {
      const unsigned char rgb[3] = {static_cast<unsigned char>(pixels[i] >> 16),
                                    static_cast<unsigned char>(pixels[i] >> 8), static_cast<unsigned char>(pixels[i])};
      std::fwrite(rgb, 1, 3, file);
    }
    written = std::fclose(file) == 0;
  }
  SelectObject(dc, was);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return written ? 0 : 1;
}

// A canvas that draws with GDI into a bitmap of its own: the ellipses as
// this system draws them, the colours as the program names them.
class TBitmapCanvas final : public TCanvas {
 public:
  TBitmapCanvas() : dc_(CreateCompatibleDC(nullptr)) {}
  TBitmapCanvas(const TBitmapCanvas&) = delete;
  TBitmapCanvas& operator=(const TBitmapCanvas&) = delete;
  ~TBitmapCanvas() {
    if (bitmap_ != nullptr) DeleteObject(SelectObject(dc_, old_));
    DeleteDC(dc_);
  }

  void Ellipse(int left, int top, int right, int bottom) override {
    SelectObject(dc_, GetStockObject(DC_PEN));
    SelectObject(dc_, GetStockObject(DC_BRUSH));
    SetDCPenColor(dc_, Colour(Pen.Color));
    SetDCBrushColor(dc_, Colour(Brush.Color));
    ::Ellipse(dc_, left, top, right, bottom);
  }

  // A new size: what stays inside is kept, the rest is the button face.
  void Resize(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC into = CreateCompatibleDC(dc_);
    HGDIOBJ was = SelectObject(into, bitmap);
    const RECT all{0, 0, width, height};
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(into, &all, face);
    DeleteObject(face);
    if (bitmap_ != nullptr) BitBlt(into, 0, 0, width_, height_, dc_, 0, 0, SRCCOPY);
    SelectObject(into, was);
    DeleteDC(into);
    if (bitmap_ != nullptr) {
      DeleteObject(SelectObject(dc_, bitmap));
    } else {
      old_ = SelectObject(dc_, bitmap);
    }
    bitmap_ = bitmap;
    bits_ = static_cast<const std::uint32_t*>(bits);
    width_ = width;
    height_ = height;
  }

  bool WritePpm(const wchar_t* path) const {
    GdiFlush();
    std::FILE* file = _wfopen(path, L"wb");
    if (file == nullptr) return false;
    std::fprintf(file, "P6\n%d %d\n255\n", width_, height_);
    for (int i = 0; i < width_ * height_; ++i) {
      const std::uint32_t p = bits_[i];  // 0x00RRGGBB
      const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                    static_cast<unsigned char>(p)};
      std::fwrite(rgb, 1, 3, file);
    }
    return std::fclose(file) == 0;
  }

 private:
  static COLORREF Colour(TColor color) {
    return IsSystemColor(color) ? GetSysColor(SystemColorIndex(color)) : static_cast<COLORREF>(color);
  }

  HDC dc_;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  const std::uint32_t* bits_ = nullptr;
  int width_ = 0, height_ = 0;
};

int Picture(int argc, wchar_t** argv) {
  const long ticks = std::wcstol(argv[2], nullptr, 10);
  std::multimap<long, std::pair<int, int>> sizes;
  for (int i = 4; i < argc; ++i) {
    int width = 0, height = 0;
    long after = 0;
    if (std::swscanf(argv[i], L"%dx%d@%ld", &width, &height, &after) != 3) return 2;
    sizes.insert({after, {width, height}});
  }
  THeadlessRun run;
  TBitmapCanvas canvas;
  canvas.Resize(run.Form.Width, run.Form.Height);
  run.Form.Canvas = &canvas;
  long done = 0;
  for (const auto& [after, size] : sizes) {
    if (after > ticks) break;
    run.Tick(after - done);
    done = after;
    canvas.Resize(size.first, size.second);
  }
  run.Tick(ticks - done);
  return canvas.WritePpm(argv[3]) ? 0 : 1;
}

}  // namespace

int Start(int show, const wchar_t* program) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(show);
  PROCESS_INFORMATION started{};
  std::wstring command = std::wstring(L"\"") + program + L"\"";
  if (!CreateProcessW(program, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
    return 127;
  }
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(started.hProcess, &code);
  return static_cast<int>(code);
}

int TaskbarClose(const wchar_t* title) {
  HWND application = FindWindowW(L"TApplication", title);
  if (application == nullptr) return 1;
  PostMessageW(application, WM_SYSCOMMAND, SC_CLOSE, 0);
  return 0;
}

int TaskbarCommand(const wchar_t* title, WPARAM command) {
  HWND application = FindWindowW(L"TApplication", title);
  if (application == nullptr) return 1;
  PostMessageW(application, WM_SYSCOMMAND, command, 0);
  return 0;
}

int PostClose(const wchar_t* kind, const wchar_t* title) {
  HWND window = FindWindowW(std::wcscmp(kind, L"-") == 0 ? nullptr : kind, title);
  if (window == nullptr) return 1;
  PostMessageW(window, WM_CLOSE, 0, 0);
  return 0;
}

int Post(const wchar_t* kind, const wchar_t* title, const wchar_t* message, const wchar_t* wParam,
         const wchar_t* lParam) {
  HWND window = FindWindowW(std::wcscmp(kind, L"-") == 0 ? nullptr : kind, title);
  if (window == nullptr) return 1;
  return PostMessageW(window, static_cast<UINT>(std::wcstoul(message, nullptr, 0)),
                      static_cast<WPARAM>(std::wcstoull(wParam, nullptr, 0)),
                      static_cast<LPARAM>(std::wcstoll(lParam, nullptr, 0))) != FALSE
             ? 0
             : 1;
}

int Hit(const wchar_t* title, const std::wstring& part) {
  HWND window = FindWindowW(nullptr, title);
  if (window == nullptr) return 1;
  const LRESULT wanted = part == L"min" ? HTMINBUTTON : part == L"max" ? HTMAXBUTTON : HTCLOSE;
  RECT frame{};
  GetWindowRect(window, &frame);
  long sumX = 0, sumY = 0, count = 0;
  for (int y = frame.top; y < frame.top + 48 && y < frame.bottom; ++y) {
    for (int x = frame.left; x < frame.right; ++x) {
      if (SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y)) != wanted) continue;
      sumX += x;
      sumY += y;
      ++count;
    }
  }
  if (count == 0) return 1;
  std::fprintf(out, "%ld %ld\n", sumX / count, sumY / count);
  return 0;
}

// A small generator of our own, so that a seed gives the same messages on
// every system.
struct TRandom {
  unsigned long long State;
  unsigned Next() {
    State = State * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(State >> 33);
  }
};

bool OpensForUser(WPARAM command) {
  const WPARAM kind = command & 0xFFF0;
  return kind == SC_KEYMENU || kind == SC_MOUSEMENU || kind == SC_MOVE || kind == SC_SIZE ||
         command == SC_SCREENSAVE + 1 /* Wine's "About Wine" */;
}

int Fuzz(const wchar_t* title, unsigned long long seed, DWORD ms, long most, long skip) {
  long drawn = 0;  // messages drawn from the generator
  TRandom random{seed};
  long posted = 0, refused = 0;
  // The last ones posted, said at the end: where something went wrong.
  struct TPosted {
    bool Form;
    UINT Message;
    WPARAM WParam;
    LPARAM LParam;
  };
  std::vector<TPosted> last;
  const DWORD until = GetTickCount() + ms;
  while (static_cast<LONG>(until - GetTickCount()) > 0 && (most < 0 || posted + refused < most)) {
    const HWND targets[2] = {FindWindowW(nullptr, L"Form1"), FindWindowW(L"TApplication", title)};
    const HWND target = targets[random.Next() % 2];
    if (target == nullptr) {
      Sleep(10);
      continue;
    }
    UINT message = random.Next() % 0x400;
    if (random.Next() % 16 == 0) message = WM_USER + random.Next() % 64;
    if (random.Next() % 8 == 0) {
      const UINT wanted[] = {WM_QUIT, WM_DESTROY, WM_NCDESTROY, WM_SYSCOMMAND, WM_SYSCOMMAND, WM_TIMER,
                             WM_ACTIVATE, WM_SHOWWINDOW, WM_ENDSESSION};
      message = wanted[random.Next() % (sizeof wanted / sizeof wanted[0])];
    }
    WPARAM wParam = (static_cast<WPARAM>(random.Next()) << 16) ^ random.Next();
    const LPARAM lParam = static_cast<LPARAM>((static_cast<unsigned long long>(random.Next()) << 16) ^ random.Next());
    if (message == WM_SYSCOMMAND) {
      const WPARAM commands[] = {SC_SIZE, SC_MOVE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, SC_KEYMENU, SC_MOUSEMENU,
                                 SC_NEXTWINDOW, SC_TASKLIST, SC_SCREENSAVE, SC_HOTKEY, SC_DEFAULT, SC_MONITORPOWER};
      wParam = commands[random.Next() % (sizeof commands / sizeof commands[0])] | (random.Next() % 16);
    }
    if (message == WM_CLOSE || (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE)) continue;
    // What opens the system's own menus, moves, sizes and boxes on a shown
    // Form1 waits there for the user to end it (Escape, a click): not for
    // Form1, which may be shown (the test posts them to it hidden).
    if (target == targets[0] && (message == 0x0313 /* WM_POPUPSYSTEMMENU */ ||
                                 (message == WM_SYSCOMMAND && OpensForUser(wParam)))) {
      continue;
    }
    if (++drawn <= skip) {
      ++refused;  // not posted, but counted as tried
      continue;
    }
    if (PostMessageW(target, message, wParam, lParam) != FALSE) {
      ++posted;
      last.push_back({target == targets[0], message, wParam, lParam});
      if (last.size() > 16) last.erase(last.begin());
    } else {
      ++refused;
    }
    if (posted % 64 == 0) Sleep(1);  // at the program's pace, not the queue's limit
  }
  std::fprintf(out, "posted %ld refused %ld\n", posted, refused);
  for (const TPosted& message : last) {
    std::fprintf(out, "last %s 0x%x 0x%lx 0x%lx\n", message.Form ? "Form1" : "application", message.Message,
                 static_cast<unsigned long>(message.WParam), static_cast<unsigned long>(message.LParam));
  }
  return 0;
}

void Describe(const char* name, HWND window) {
  if (window == nullptr) {
    std::fprintf(out, "%s none\n", name);
    return;
  }
  RECT rect{};
  GetWindowRect(window, &rect);
  std::fprintf(out, "%s visible %d iconic %d zoomed %d enabled %d at %ld %ld %ldx%ld style 0x%lx popup %s\n", name,
               IsWindowVisible(window) ? 1 : 0, IsIconic(window) ? 1 : 0, IsZoomed(window) ? 1 : 0,
               IsWindowEnabled(window) ? 1 : 0, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               static_cast<unsigned long>(GetWindowLongW(window, GWL_STYLE)),
               Narrow(TextOf(GetLastActivePopup(window)).c_str()).c_str());
}

int Windows(const wchar_t* title) {
  Describe("form", FindWindowW(nullptr, L"Form1"));
  Describe("application", FindWindowW(L"TApplication", title));
  return 0;
}

int Foreground() {
  HWND foreground = GetForegroundWindow();
  std::fprintf(out, "foreground %s\n", foreground != nullptr ? Narrow(TextOf(foreground).c_str()).c_str() : "none");
  return 0;
}

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const std::wstring mode = argv[1];
  if (mode == L"start") return argc > 3 ? Start(static_cast<int>(std::wcstol(argv[2], nullptr, 10)), argv[3]) : 2;
  if (mode == L"taskbar-close") return TaskbarClose(argv[2]);
  if (mode == L"post-close") return argc > 3 ? PostClose(argv[2], argv[3]) : 2;
  if (mode == L"post") return argc > 6 ? Post(argv[2], argv[3], argv[4], argv[5], argv[6]) : 2;
  if (mode == L"taskbar-minimise") return TaskbarCommand(argv[2], SC_MINIMIZE);
  if (mode == L"taskbar-restore") return TaskbarCommand(argv[2], SC_RESTORE);
  if (mode == L"picture") return argc > 3 ? Picture(argc, argv) : 2;
  if (mode == L"error-icon") {
    return argc > 5 ? ErrorIcon(std::wcstol(argv[2], nullptr, 10), std::wcstol(argv[3], nullptr, 10),
                                std::wcstol(argv[4], nullptr, 10), argv[5])
                    : 2;
  }
  // Where the answer goes: the last argument of box (TITLE OUT) and hit
  // (TITLE PART OUT), the first of the others.
  const int at = mode == L"box" || mode == L"windows" ? 3 : mode == L"hit" ? 4 : mode == L"fuzz" ? 5 : 2;
  const wchar_t* path = argc > at ? argv[at] : nullptr;
  if (path == nullptr || (out = _wfopen(path, L"w")) == nullptr) return 2;
  int result = 2;
  if (mode == L"colours") result = Colours();
  if (mode == L"foreground") result = Foreground();
  if (mode == L"hit") result = Hit(argv[2], argv[3]);
  if (mode == L"taskbar" && argc > 3) result = Taskbar(argv[3]);
  if (mode == L"box") result = Box(argv[2]);
  if (mode == L"windows") result = Windows(argv[2]);
  if (mode == L"fuzz") {
    result = Fuzz(argv[2], std::wcstoull(argv[3], nullptr, 10), static_cast<DWORD>(std::wcstoul(argv[4], nullptr, 10)),
                  argc > 6 ? std::wcstol(argv[6], nullptr, 10) : -1, argc > 7 ? std::wcstol(argv[7], nullptr, 10) : 0);
  }
  std::fclose(out);
  return result;
}
