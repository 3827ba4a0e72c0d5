#pragma once

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <span>
#include <vector>

#include "shell_x11/connection.h"
#include "shell_x11/pixel_format.h"
#include "shell_x11/window.h"
#include "toolkit/raster_canvas.h"

// The window's picture on the client side: an image in the visual's format
// that the server copies onto the window, in shared memory where the server
// can take it (MIT-SHM), else sent in pieces below the server's largest
// request (a remote display, a server in another IPC namespace, a system
// that gives no segment of the size). Where the visual stores pixels as the
// raster canvas does, the canvas draws straight into the image (one copy of
// the picture); otherwise each change is converted.
// The image grows in steps and is reused for smaller sizes, so a storm of
// size changes makes few new images.
class TPicture {
 public:
  // Where the picture goes, and how: `sharing` where the server offers
  // MIT-SHM (and stores pixels as this machine does). The graphics context
  // is asked for checked in `checks`.
  TPicture(xcb_connection_t* connection, xcb_window_t window, const TVisual& visual, bool sharing,
           TRequests& checks);
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;
  ~TPicture();

  bool SameAsCanvas() const { return format_.SameAsCanvas; }

  // Makes room for a picture of this size; throws std::bad_alloc when there
  // is none, and nothing has changed then.
  void Reserve(int width, int height);
  // Takes the reserved room as the picture, letting go of any older image;
  // gives the memory the canvas draws into where SameAsCanvas().
  TPixelMemory Adopt(int width, int height) noexcept;

  // Copies the canvas's pixels in `rects` onto the window.
  void Put(const TRasterCanvas& canvas, std::span<const TPixelRect> rects);

 private:
  struct Image {
    std::uint8_t* Pixels = nullptr;
    int Width = 0, Height = 0, Stride = 0;
    int SegmentId = -1;          // the System V segment, where shared
    xcb_shm_seg_t Segment = 0;   // the server's name for it, once attached
    std::vector<std::uint8_t> Scratch;  // a piece's rows, where sent
  };
  Image Make(int width, int height);
  Image MakeShared(int width, int height);
  Image MakeSent(int width, int height);
  void Free(Image& image) noexcept;
  void Send(const TPixelRect& rect);

  xcb_connection_t* connection_;
  xcb_window_t window_;
  std::uint8_t depth_;
  int scanlinePad_;
  xcb_gcontext_t gc_;
  TPixelFormat format_;
  bool swapped_;  // the server stores pixels the other way round
  bool shared_;   // MIT-SHM offered, and not yet refused
  std::size_t largestRequest_;  // bytes
  Image image_;
  Image reserved_;
  int width_ = 0;
  int height_ = 0;
};
