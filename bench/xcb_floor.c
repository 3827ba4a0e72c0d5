/* The limit for the desktop benchmark on the program's own library: the
 * same window and the same damage a tick as the Xlib floor, on plain XCB.
 * Draws into a MIT-SHM image every 100 ms (a timerfd deadline), puts only
 * the changed rectangles and sleeps in poll() on the X connection and the
 * timer; nothing else. */
#include <math.h>
#include <poll.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

/* The pixels live in one shared-memory segment that both this process and the X server have
   attached, so a draw is a write to memory followed by a request naming the rectangle to copy. The
   connection, window, graphics context and current image are file-wide state: main must set up the
   first three before make_image and put can use them. Each pass of main's loop empties the event
   queue, flushes, sleeps, then draws at most one tick. */
static xcb_connection_t* connection;
static xcb_window_t window;
static xcb_gcontext_t gc;
static xcb_shm_seg_t segment;
static uint32_t* pixels;
static int width, height;
static uint8_t depth;

/* Also serves for a resize: the old segment is detached on both sides first. The new image holds
   background only, so the hand and hub return with the next tick. */
static void make_image(int w, int h) {
  if (pixels != NULL) {
    xcb_shm_detach(connection, segment);
    shmdt(pixels);
  }
  width = w, height = h;
  const int id = shmget(IPC_PRIVATE, (size_t)w * (size_t)h * 4, IPC_CREAT | 0600);
  pixels = shmat(id, NULL, 0);
  segment = xcb_generate_id(connection);
  xcb_shm_attach(connection, segment, (uint32_t)id, 0);
  /* The reply is thrown away; waiting for it ensures the server has handled the attach before the
     id is marked for removal. The memory then lives until both sides have detached. */
  free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), NULL));
  shmctl(id, IPC_RMID, NULL);
  for (int i = 0; i < w * h; ++i) pixels[i] = 0xF0F0F0;
}

/* Source and target positions are the same, and the rectangle must lie inside the image, which is
   why disc clips before calling. */
static void put(int x, int y, int w, int h) {
  xcb_shm_put_image(connection, window, gc, (uint16_t)width, (uint16_t)height, (uint16_t)x, (uint16_t)y, (uint16_t)w,
                    (uint16_t)h, (int16_t)x, (int16_t)y, depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment, 0);
}

static void disc(int cx, int cy, int r, uint32_t fill, uint32_t edge) {
  for (int y = cy - r; y < cy + r; ++y) {
    for (int x = cx - r; x < cx + r; ++x) {
      if (x < 0 || y < 0 || x >= width || y >= height) continue;
      /* Distances are taken from pixel centres. With cx = cy = 150 and r = 5, pixel (145, 149) has
         d = 4.5² + 0.5² = 20.5, above 16, so it is edge; (146, 149) has 12.5 and is fill. */
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = dx * dx + dy * dy;
      if (d > r * r) continue;
      pixels[y * width + x] = d > (r - 1) * (r - 1) ? edge : fill;
    }
  }
  /* Clips the box to the image: in a window 152 wide, the hub at 150 with r = 10 gives x = 140 and
     a width of 12. */
  const int x = cx - r < 0 ? 0 : cx - r, y = cy - r < 0 ? 0 : cy - r;
  if (x < width && y < height) put(x, y, cx + r > width ? width - x : cx + r - x, cy + r > height ? height - y : cy + r - y);
}

static xcb_atom_t atom(const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, (uint16_t)strlen(name), name), NULL);
  const xcb_atom_t found = reply != NULL ? reply->atom : XCB_ATOM_NONE;
  free(reply);
  return found;
}

int main(void) {
  connection = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(connection)) return 1;
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
  if (shm == NULL || !shm->present) return 1;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  depth = screen->root_depth;
  window = xcb_generate_id(connection);
  /* Values must stand in the order of their mask bits, background pixel before event mask. */
  const uint32_t values[] = {0xF0F0F0, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(connection, depth, window, screen->root, 387, 212, 477, 325, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 9, "xcb floor");
  /* The length of 20 counts both terminating zeros. measure.c takes a mapped window as the
     program's own only if it has this property, so it is set before the map. */
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, 20,
                      "xcb_floor\0xcb_floor\0");
  const xcb_atom_t protocols = atom("WM_PROTOCOLS"), close = atom("WM_DELETE_WINDOW");
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32, 1, &close);
  gc = xcb_generate_id(connection);
  xcb_create_gc(connection, gc, window, 0, NULL);
  make_image(477, 325);
  xcb_map_window(connection, window);

  const int timer = timerfd_create(CLOCK_MONOTONIC, 0);
  const struct itimerspec every = {{0, 100000000}, {0, 100000000}};
  timerfd_settime(timer, 0, &every, NULL);
  double angle = 0;
  for (;;) {
    xcb_generic_event_t* event;
    while ((event = xcb_poll_for_event(connection)) != NULL) {
      /* The top bit marks events sent by another client, as a window manager's close request is;
         left in, the comparisons below would miss them. */
      const uint8_t type = event->response_type & 0x7F;
      if (type == XCB_CLIENT_MESSAGE && ((xcb_client_message_event_t*)event)->data.data32[0] == close) return 0;
      if (type == XCB_CONFIGURE_NOTIFY) {
        const xcb_configure_notify_event_t* configure = (xcb_configure_notify_event_t*)event;
        /* Moves also arrive as configure events; only a new size needs a new image. */
        if (configure->width != width || configure->height != height) make_image(configure->width, configure->height);
      }
      if (type == XCB_EXPOSE && ((xcb_expose_event_t*)event)->count == 0) put(0, 0, width, height);
      free(event);
    }
    if (xcb_connection_has_error(connection)) return 1;
    /* Sends the puts of the previous tick, which would otherwise wait in the buffer during the
       sleep. */
    xcb_flush(connection);
    struct pollfd fds[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {timer, POLLIN, 0}};
    poll(fds, 2, -1);
    if (fds[1].revents & POLLIN) {
      uint64_t expirations;
      /* Reading clears the timer's readiness, so poll can sleep again. Several missed expirations
         still give one step. */
      if (read(timer, &expirations, sizeof expirations) != sizeof expirations) continue;
      /* Erases at the old angle, so it must come before the advance. */
      disc(150 + (int)(cos(angle) * 75), 150 + (int)(sin(angle) * 75), 5, 0xF0F0F0, 0xF0F0F0);
      angle += 0.1;
      disc(150 + (int)(cos(angle) * 75), 150 + (int)(sin(angle) * 75), 5, 0xFF0000, 0);
      disc(150, 150, 10, 0, 0);
    }
  }
}
