// Test helper, run under Wine beside the program: prints what the program
// asks the system for, so the tests compare against that and not a guess.
//   btnface R G B
//   client X Y WIDTH HEIGHT     (of the window "Form1", in screen pixels)
#include <windows.h>

#include <cstdio>

int main() {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  std::printf("btnface %u %u %u\n", GetRValue(face), GetGValue(face), GetBValue(face));
  HWND window = FindWindowW(nullptr, L"Form1");
  if (window == nullptr) return 1;
  RECT client{};
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  std::printf("client %ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
  return 0;
}
