#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <span>

#include "shell_x11/pixel_format.h"
#include "toolkit/raster_canvas.h"

// The window's picture on the client side: an image in the visual's format
// that the server copies onto the window, in shared memory where the server
// can take it (MIT-SHM), else sent with XPutImage (a remote display, a
// server in another IPC namespace, a system that gives no segment of the
// size). Where the visual stores pixels as the
// raster canvas does, the canvas draws straight into the image (one copy of
// the picture); otherwise each change is converted.
// The image grows in steps and is reused for smaller sizes, so a storm of
// size changes makes few new images.
class TPicture {
 public:
  TPicture(Display* display, Window window, const XVisualInfo& visual, int bitsPerPixel);
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;
  ~TPicture();

  bool SameAsCanvas() const { return format_.SameAsCanvas; }
  std::uint32_t Map(std::uint32_t rgb) const { return MapPixel(format_, rgb); }

  // Makes room for a picture of this size; throws std::bad_alloc when there
  // is none, and nothing has changed then.
  void Reserve(int width, int height);
  // Takes the reserved room as the picture, letting go of any older image;
  // gives the memory the canvas draws into where SameAsCanvas().
  TPixelMemory Adopt(int width, int height) noexcept;

  // Copies the canvas's pixels in `rects` onto the window.
  void Put(const TRasterCanvas& canvas, std::span<const TPixelRect> rects);

 private:
  // Xlib's shared image keeps a pointer to its segment's description, so
  // that lives apart from the copies of this.
  struct Image {
    XImage* Pixels = nullptr;
    XShmSegmentInfo* Shared = nullptr;
    bool IsShared = false;
  };
  Image Make(int width, int height);
  Image MakeShared(int width, int height);
  Image MakeSent(int width, int height);
  bool Attach(Image& image);
  void Free(Image& image) noexcept;

  Display* display_;
  Window window_;
  Visual* visual_;
  int depth_;
  GC gc_;
  TPixelFormat format_;
  bool shared_;  // MIT-SHM offered, and not yet refused
  Image image_;
  Image reserved_;
  int width_ = 0;
  int height_ = 0;
};
