/* Moves the pointer as a hand on a mouse would, 200 times a second, in a
 * circle centred at (X, Y) of radius 100: through the input device path
 * (XTest), so that raw device events are made as for a real mouse.
 * Usage: pointer X Y   (until killed) */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <math.h>
#include <stdlib.h>
#include <time.h>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int cx = atoi(argv[1]), cy = atoi(argv[2]);
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) return 1;
  struct timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (double angle = 0;; angle += 0.05) {
    XTestFakeMotionEvent(display, -1, cx + (int)(100 * cos(angle)), cy + (int)(100 * sin(angle)), CurrentTime);
    XFlush(display);
    next.tv_nsec += 5000000;
    if (next.tv_nsec >= 1000000000) next.tv_nsec -= 1000000000, ++next.tv_sec;
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
  }
}
