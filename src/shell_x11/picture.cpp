#include "shell_x11/picture.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "shell_x11/connection.h"

namespace {

constexpr int kStep = 64;  // pixels the image grows by, at least
int RoundUp(int size) { return (std::max(size, 1) + kStep - 1) / kStep * kStep; }

int NativeOrder() { return std::endian::native == std::endian::little ? LSBFirst : MSBFirst; }

}  // namespace

TPicture::TPicture(Display* display, Window window, const XVisualInfo& visual, int bitsPerPixel)
    : display_(display),
      window_(window),
      visual_(visual.visual),
      depth_(visual.depth),
      gc_(XCreateGC(display, window, 0, nullptr)),
      format_(DescribePixels(visual.red_mask, visual.green_mask, visual.blue_mask, visual.depth, bitsPerPixel)),
      // Shared memory holds the pixels as this machine stores them.
      shared_(XShmQueryExtension(display) == True && ImageByteOrder(display) == NativeOrder()) {}

TPicture::~TPicture() {
  Free(reserved_);
  Free(image_);
  XFreeGC(display_, gc_);
}

void TPicture::Reserve(int width, int height) {
  Free(reserved_);
  if (image_.Pixels != nullptr) {
    const long area = static_cast<long>(image_.Pixels->width) * image_.Pixels->height;
    const long wanted = static_cast<long>(RoundUp(width)) * RoundUp(height);
    // Large enough, and not four times too large: keep it.
    if (width <= image_.Pixels->width && height <= image_.Pixels->height && wanted * 4 > area) return;
  }
  reserved_ = Make(RoundUp(width), RoundUp(height));
}

TPixelMemory TPicture::Adopt(int width, int height) noexcept {
  if (reserved_.Pixels != nullptr) {
    Free(image_);
    image_ = reserved_;
    reserved_ = {};
  }
  width_ = image_.Pixels != nullptr ? std::min(width, image_.Pixels->width) : 0;
  height_ = image_.Pixels != nullptr ? std::min(height, image_.Pixels->height) : 0;
  if (image_.Pixels == nullptr || !format_.SameAsCanvas) return {};
  return {reinterpret_cast<std::uint32_t*>(image_.Pixels->data), width_, height_, image_.Pixels->bytes_per_line / 4};
}

TPicture::Image TPicture::Make(int width, int height) {
  if (shared_) {
    Image image = MakeShared(width, height);
    if (image.Pixels != nullptr) return image;
  }
  return MakeSent(width, height);
}

// None where no segment can be had (a kernel or sandbox without System V
// IPC, its limits on segments and their size): this size's pixels are
// sent instead, and the next size tries again.
TPicture::Image TPicture::MakeShared(int width, int height) {
  Image image;
  auto segment = std::make_unique<XShmSegmentInfo>();
  image.Pixels = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, segment.get(),
                                 static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (image.Pixels == nullptr) throw std::bad_alloc();
  const auto size = static_cast<std::size_t>(image.Pixels->bytes_per_line) * static_cast<std::size_t>(height);
  segment->shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  void* memory = segment->shmid == -1 ? nullptr : shmat(segment->shmid, nullptr, 0);
  if (memory == nullptr || reinterpret_cast<std::intptr_t>(memory) == -1) {
    if (segment->shmid != -1) shmctl(segment->shmid, IPC_RMID, nullptr);
    XDestroyImage(image.Pixels);
    return {};
  }
  // Marked for removal at once (Linux lets the server attach it still):
  // gone once both sides have let go, however the program ends.
  shmctl(segment->shmid, IPC_RMID, nullptr);
  segment->shmaddr = image.Pixels->data = static_cast<char*>(memory);
  segment->readOnly = True;
  image.Shared = segment.release();
  image.IsShared = true;
  if (Attach(image)) return image;
  // The server cannot reach our memory: from now on the pixels are sent.
  shared_ = false;
  Free(image);
  return {};
}

TPicture::Image TPicture::MakeSent(int width, int height) {
  Image image;
  const int pad = format_.BitsPerPixel == 16 ? 16 : 32;
  image.Pixels = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                              static_cast<unsigned>(width), static_cast<unsigned>(height), pad, 0);
  if (image.Pixels == nullptr) throw std::bad_alloc();
  image.Pixels->data =
      static_cast<char*>(std::malloc(static_cast<std::size_t>(image.Pixels->bytes_per_line) * static_cast<std::size_t>(height)));
  if (image.Pixels->data == nullptr) {
    XDestroyImage(image.Pixels);
    throw std::bad_alloc();
  }
  // The pixels are written as this machine stores them; Xlib swaps them for
  // a server that stores them the other way.
  image.Pixels->byte_order = NativeOrder();
  return image;
}

// The server refuses the segment where it cannot see it (another IPC
// namespace, a remote host): the error comes back, not a failed call.
bool TPicture::Attach(Image& image) {
  TErrorTrap trap(display_);
  XShmAttach(display_, image.Shared);
  const bool attached = trap.Sync().empty();
  image.IsShared = attached;
  return attached;
}

void TPicture::Free(Image& image) noexcept {
  if (image.Pixels == nullptr) return;
  if (image.Shared != nullptr) {
    if (image.IsShared) XShmDetach(display_, image.Shared);
    shmdt(image.Shared->shmaddr);
    image.Pixels->data = nullptr;
    delete image.Shared;
  }
  XDestroyImage(image.Pixels);
  image = {};
}

void TPicture::Put(const TRasterCanvas& canvas, std::span<const TPixelRect> rects) {
  if (image_.Pixels == nullptr) return;
  if (GcLost(gc_)) {
    // Another client freed it: a new one, and the old one's memory let go
    // (the server's refusal to free it again is expected).
    GC lost = gc_;
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    const TErrorTrap trap(display_);
    XFreeGC(display_, lost);
  }
  const int width = std::min(width_, canvas.Width()), height = std::min(height_, canvas.Height());
  for (const TPixelRect& wanted : rects) {
    const TPixelRect rect{std::max(wanted.Left, 0), std::max(wanted.Top, 0), std::min(wanted.Right, width),
                          std::min(wanted.Bottom, height)};
    if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) continue;
    if (!format_.SameAsCanvas) {
      ConvertPixels(format_, canvas.Memory(), rect, image_.Pixels->data, image_.Pixels->bytes_per_line);
    }
    const auto w = static_cast<unsigned>(rect.Right - rect.Left), h = static_cast<unsigned>(rect.Bottom - rect.Top);
    if (image_.IsShared) {
      XShmPutImage(display_, window_, gc_, image_.Pixels, rect.Left, rect.Top, rect.Left, rect.Top, w, h, False);
    } else {
      XPutImage(display_, window_, gc_, image_.Pixels, rect.Left, rect.Top, rect.Left, rect.Top, w, h);
    }
  }
}
