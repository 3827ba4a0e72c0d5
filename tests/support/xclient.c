/* What the window tests ask of a window as another X client would:
 *   xclient delete WINDOW          sends it WM_DELETE_WINDOW, as a window
 *                                  manager does (twm has no wmctrl)
 *   xclient resize WINDOW COUNT    asks COUNT size changes of it, in one go,
 *                                  ending at 475 x 300 */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: xclient delete WINDOW | resize WINDOW COUNT\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) return 1;
  const Window window = (Window)strtoul(argv[2], NULL, 0);
  if (strcmp(argv[1], "delete") == 0) {
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
  } else if (strcmp(argv[1], "resize") == 0 && argc == 4) {
    const long count = strtol(argv[3], NULL, 10);
    for (long i = 1; i < count; ++i) XResizeWindow(display, window, 100 + (unsigned)(i % 700), 80 + (unsigned)(i % 500));
    XResizeWindow(display, window, 475, 300);
  } else {
    return 2;
  }
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
