/* The limit for the desktop benchmark: the same window and discs as the SDL
 * floor, in raw Xlib. Draws into a MIT-SHM image every 100 ms (a timerfd
 * deadline), puts only the changed rectangles and sleeps in poll() on the
 * X connection and the timer; nothing else. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <math.h>
#include <poll.h>
#include <stdint.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/timerfd.h>
#include <unistd.h>

static Display* display;
static Window window;
static GC gc;
static XShmSegmentInfo shm;
static XImage* image;

/* Makes the shared image for a client area of w by h, filled with the background. A later call
   first releases the previous image, so pointers into its pixels do not survive. */
static void make_image(int w, int h) {
  if (image != NULL) {
    XShmDetach(display, &shm);
    XDestroyImage(image);
    shmdt(shm.shmaddr);
  }
  image = XShmCreateImage(display, DefaultVisual(display, 0), 24, ZPixmap, NULL, &shm, (unsigned)w, (unsigned)h);
  /* The segment can be sized only now, since XShmCreateImage works out the row length; the image
     was therefore created with no data. */
  shm.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * (size_t)h, IPC_CREAT | 0600);
  shm.shmaddr = image->data = shmat(shm.shmid, NULL, 0);
  shm.readOnly = False;
  XShmAttach(display, &shm);
  /* The attach request must reach the server before the segment is marked for removal. After that
     the kernel frees it once both sides have detached, even if the program dies. */
  XSync(display, False);
  shmctl(shm.shmid, IPC_RMID, NULL);
  for (int y = 0; y < h; ++y) {
    uint32_t* row = (uint32_t*)(image->data + y * image->bytes_per_line);
    for (int x = 0; x < w; ++x) row[x] = 0xF0F0F0;
  }
}

/* Draws the disc into the shared image, then sends its bounding square to the window. */
static void disc(int cx, int cy, int r, uint32_t fill, uint32_t edge) {
  for (int y = cy - r; y < cy + r; ++y) {
    for (int x = cx - r; x < cx + r; ++x) {
      if (x < 0 || y < 0 || x >= image->width || y >= image->height) continue;
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = dx * dx + dy * dy;
      if (d > r * r) continue;
      ((uint32_t*)(image->data + y * image->bytes_per_line))[x] = d > (r - 1) * (r - 1) ? edge : fill;
    }
  }
  /* The square is clipped to the image: with cx = 225, r = 5 and a width of 222, x is 220 and w is
     2. A disc wholly past the right or bottom edge is skipped, as its size would turn negative. */
  const int x = cx - r < 0 ? 0 : cx - r, y = cy - r < 0 ? 0 : cy - r;
  if (x < image->width && y < image->height) {
    const int w = cx + r > image->width ? image->width - x : cx + r - x;
    const int h = cy + r > image->height ? image->height - y : cy + r - y;
    XShmPutImage(display, window, gc, image, x, y, x, y, (unsigned)w, (unsigned)h, False);
  }
}

int main(void) {
  display = XOpenDisplay(NULL);
  if (display == NULL || !XShmQueryExtension(display)) return 1;
  window = XCreateSimpleWindow(display, DefaultRootWindow(display), 387, 212, 477, 325, 0, 0, 0xF0F0F0);
  XStoreName(display, window, "xlib floor");
  XClassHint hint = {"xlib_floor", "xlib_floor"};
  XSetClassHint(display, window, &hint);
  Atom close = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &close, 1);
  XSelectInput(display, window, ExposureMask | StructureNotifyMask);
  gc = XCreateGC(display, window, 0, NULL);
  make_image(477, 325);
  XMapWindow(display, window);

  const int timer = timerfd_create(CLOCK_MONOTONIC, 0);
  struct itimerspec every = {{0, 100000000}, {0, 100000000}};
  timerfd_settime(timer, 0, &every, NULL);
  double angle = 0;
  for (;;) {
    /* The queue is emptied before sleeping: events Xlib has already read no longer make the
       connection readable, so poll() would not wake for them. */
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == ClientMessage && (Atom)event.xclient.data.l[0] == close) return 0;
      /* Moves also send ConfigureNotify; only a new size needs a new image. */
      if (event.type == ConfigureNotify &&
          (event.xconfigure.width != image->width || event.xconfigure.height != image->height)) {
        make_image(event.xconfigure.width, event.xconfigure.height);
      }
      /* Count tells how many Expose events still follow, so a series is answered once, by the
         last. */
      if (event.type == Expose && event.xexpose.count == 0) {
        XShmPutImage(display, window, gc, image, 0, 0, 0, 0, (unsigned)image->width, (unsigned)image->height, False);
      }
    }
    XFlush(display);
    struct pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {timer, POLLIN, 0}};
    poll(fds, 2, -1);
    if (fds[1].revents & POLLIN) {
      uint64_t expirations;
      /* Reading resets the timer's readiness, without which poll() would return at once. Several
         missed expirations come back as one count and move the disc a single step. */
      if (read(timer, &expirations, sizeof expirations) != sizeof expirations) continue;
      disc(150 + (int)(cos(angle) * 75), 150 + (int)(sin(angle) * 75), 5, 0xF0F0F0, 0xF0F0F0);
      angle += 0.1;
      disc(150 + (int)(cos(angle) * 75), 150 + (int)(sin(angle) * 75), 5, 0xFF0000, 0);
      disc(150, 150, 10, 0, 0);
    }
  }
}
