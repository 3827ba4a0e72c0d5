/* The limit for the Windows benchmark: one window of Form1's size, a 100 ms
 * timer, and per tick the least GDI a correct tick needs: one device
 * context, the stock DC pen and brush selected, and the same four Ellipse
 * calls in the same colours as the program's tick (the hand erased in the
 * button face, the hub, the hand drawn red on black, the hub). A repaint
 * fills the client area and draws the hub and the hand. Nothing else. */
#include <math.h>
#include <windows.h>

static double angle;
static const int centre = 150, radius = 75;

static void hand(HDC dc, COLORREF pen, COLORREF brush) {
  const int x = (int)lround(cos(angle) * radius + centre), y = (int)lround(sin(angle) * radius + centre);
  SetDCPenColor(dc, pen);
  SetDCBrushColor(dc, brush);
  Ellipse(dc, x - 5, y - 5, x + 5, y + 5);
  SetDCBrushColor(dc, RGB(0, 0, 0));
  Ellipse(dc, centre - 10, centre - 10, centre + 10, centre + 10);
}

static void select_stock(HDC dc) {
  SelectObject(dc, GetStockObject(DC_PEN));
  SelectObject(dc, GetStockObject(DC_BRUSH));
}

static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER: {
      const COLORREF face = GetSysColor(COLOR_BTNFACE);
      HDC dc = GetDC(window);
      select_stock(dc);
      hand(dc, face, face);
      angle += 0.1;
      hand(dc, RGB(0, 0, 0), RGB(255, 0, 0));
      ReleaseDC(window, dc);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      select_stock(dc);
      hand(dc, RGB(0, 0, 0), RGB(255, 0, 0));
      EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command, int show) {
  (void)previous;
  (void)command;
  WNDCLASSW kind = {0};
  kind.lpfnWndProc = procedure;
  kind.hInstance = instance;
  kind.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
  kind.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  kind.lpszClassName = L"win32_floor";
  if (!RegisterClassW(&kind)) return 1;
  HWND window = CreateWindowExW(0, L"win32_floor", L"win32_floor", WS_OVERLAPPEDWINDOW, 387, 212, 477, 325, NULL, NULL,
                                instance, NULL);
  if (window == NULL || !SetTimer(window, 1, 100, NULL)) return 1;
  ShowWindow(window, show);
  MSG message;
  while (GetMessageW(&message, NULL, 0, 0) > 0) DispatchMessageW(&message);
  return (int)message.wParam;
}
