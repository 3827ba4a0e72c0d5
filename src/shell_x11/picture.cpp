#include "shell_x11/picture.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int kStep = 64;  // pixels the image grows by, at least
int RoundUp(int size) { return (std::max(size, 1) + kStep - 1) / kStep * kStep; }

constexpr std::uint8_t kNativeOrder =
    std::endian::native == std::endian::little ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST;

// The bytes of a row of `width` pixels, padded as the server wants its rows.
int RowBytes(int width, int bitsPerPixel, int pad) {
  const int bits = width * bitsPerPixel;
  return (bits + pad - 1) / pad * pad / 8;
}

// A segment marked for removal at once (Linux lets the server attach it
// still): gone once both sides have let go, however the program ends. A
// segment that cannot be so marked is not used.
bool MarkedForRemoval(int id) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (shmctl(id, IPC_RMID, nullptr) == 0) return true;
  }
  return false;
}

}  // namespace

TPicture::TPicture(xcb_connection_t* connection, xcb_window_t window, const TVisual& visual, bool sharing,
                   TRequests& checks)
    : connection_(connection),
      window_(window),
      depth_(visual.Depth),
      scanlinePad_(visual.ScanlinePad),
      gc_(xcb_generate_id(connection)),
      format_(DescribePixels(visual.RedMask, visual.GreenMask, visual.BlueMask, visual.Depth, visual.BitsPerPixel)),
      swapped_(xcb_get_setup(connection)->image_byte_order != kNativeOrder),
      shared_(sharing && !swapped_),
      // The setup's largest request: no BIG-REQUESTS, whose answer libxcb
      // would wait for inside itself.
      largestRequest_(static_cast<std::size_t>(xcb_get_setup(connection)->maximum_request_length) * 4) {
  // No exposures of its own: the window's come as events.
  const std::uint32_t noExposures = 0;
  checks.Add(xcb_create_gc_checked(connection, gc_, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures));
}

TPicture::~TPicture() {
  Free(reserved_);
  Free(image_);
  xcb_free_gc(connection_, gc_);
}

void TPicture::Reserve(int width, int height) {
  if (reserved_.Pixels != nullptr && reserved_.Width == RoundUp(width) && reserved_.Height == RoundUp(height)) return;
  Free(reserved_);
  if (image_.Pixels != nullptr) {
    const long area = static_cast<long>(image_.Width) * image_.Height;
    const long wanted = static_cast<long>(RoundUp(width)) * RoundUp(height);
    // Large enough, and not four times too large: keep it.
    if (width <= image_.Width && height <= image_.Height && wanted * 4 > area) return;
  }
  reserved_ = Make(RoundUp(width), RoundUp(height));
}

TPixelMemory TPicture::Adopt(int width, int height) noexcept {
  if (reserved_.Pixels != nullptr) {
    Free(image_);
    image_ = std::move(reserved_);
    reserved_ = {};
  }
  width_ = image_.Pixels != nullptr ? std::min(width, image_.Width) : 0;
  height_ = image_.Pixels != nullptr ? std::min(height, image_.Height) : 0;
  if (image_.Pixels == nullptr || !format_.SameAsCanvas) return {};
  return {reinterpret_cast<std::uint32_t*>(image_.Pixels), width_, height_, image_.Stride / 4};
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
  image.Width = width, image.Height = height;
  image.Stride = RowBytes(width, format_.BitsPerPixel, scanlinePad_);
  const auto size = static_cast<std::size_t>(image.Stride) * static_cast<std::size_t>(height);
  image.SegmentId = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  if (image.SegmentId == -1) return {};
  void* memory = shmat(image.SegmentId, nullptr, 0);
  if (reinterpret_cast<std::intptr_t>(memory) == -1) {
    MarkedForRemoval(image.SegmentId);
    return {};
  }
  if (!MarkedForRemoval(image.SegmentId)) {
    shmdt(memory);
    MarkedForRemoval(image.SegmentId);  // once more, with nobody attached
    return {};
  }
  image.Pixels = static_cast<std::uint8_t*>(memory);
  // The server refuses the segment where it cannot see it (another IPC
  // namespace, a remote host): the error comes back, not a failed call.
  const xcb_shm_seg_t segment = xcb_generate_id(connection_);
  TRequests attach(connection_, true);
  attach.Add(xcb_shm_attach_checked(connection_, segment, static_cast<std::uint32_t>(image.SegmentId), 1));
  bool attached = false;
  try {
    attached = !attach.Wait();
  } catch (const std::bad_alloc&) {
    CheckConnection(connection_);  // the server short of memory: sent instead
  }
  if (attached) {
    image.Segment = segment;
    return image;
  }
  // The server cannot reach our memory: from now on the pixels are sent.
  shared_ = false;
  Free(image);
  return {};
}

TPicture::Image TPicture::MakeSent(int width, int height) {
  Image image;
  image.Width = width, image.Height = height;
  image.Stride = RowBytes(width, format_.BitsPerPixel, scanlinePad_);
  image.Pixels = static_cast<std::uint8_t*>(
      std::calloc(static_cast<std::size_t>(image.Stride), static_cast<std::size_t>(height)));
  if (image.Pixels == nullptr) throw std::bad_alloc();
  // Room for the largest piece: whole rows, below the largest request.
  constexpr std::size_t kHeader = 24;
  const std::size_t rows = std::max<std::size_t>(1, (largestRequest_ - kHeader) / static_cast<std::size_t>(image.Stride));
  try {
    image.Scratch.resize(std::min(rows, static_cast<std::size_t>(height)) * static_cast<std::size_t>(image.Stride));
  } catch (...) {
    Free(image);
    throw;
  }
  return image;
}

void TPicture::Free(Image& image) noexcept {
  if (image.Pixels == nullptr) return;
  if (image.SegmentId != -1) {
    if (image.Segment != 0) xcb_shm_detach(connection_, image.Segment);
    shmdt(image.Pixels);
  } else {
    std::free(image.Pixels);
  }
  image = {};
}

void TPicture::Put(const TRasterCanvas& canvas, std::span<const TPixelRect> rects) {
  if (image_.Pixels == nullptr) return;
  if (GcLost(gc_)) {
    // Another client freed it: a new one (the old one is the server's to
    // forget; nothing of it is kept here).
    gc_ = xcb_generate_id(connection_);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  }
  const int width = std::min(width_, canvas.Width()), height = std::min(height_, canvas.Height());
  for (const TPixelRect& wanted : rects) {
    const TPixelRect rect{std::max(wanted.Left, 0), std::max(wanted.Top, 0), std::min(wanted.Right, width),
                          std::min(wanted.Bottom, height)};
    if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) continue;
    if (!format_.SameAsCanvas) {
      ConvertPixels(format_, canvas.Memory(), rect, reinterpret_cast<char*>(image_.Pixels), image_.Stride);
    }
    const auto w = static_cast<std::uint16_t>(rect.Right - rect.Left), h = static_cast<std::uint16_t>(rect.Bottom - rect.Top);
    if (image_.Segment != 0) {
      xcb_shm_put_image(connection_, window_, gc_, static_cast<std::uint16_t>(image_.Width),
                        static_cast<std::uint16_t>(image_.Height), static_cast<std::uint16_t>(rect.Left),
                        static_cast<std::uint16_t>(rect.Top), w, h, static_cast<std::int16_t>(rect.Left),
                        static_cast<std::int16_t>(rect.Top), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, image_.Segment, 0);
    } else {
      Send(rect);
    }
  }
}

// The rectangle's rows, in pieces each within the largest request, in the
// server's byte order.
void TPicture::Send(const TPixelRect& rect) {
  const int bytesPerPixel = format_.BitsPerPixel / 8;
  const int rowBytes = RowBytes(rect.Right - rect.Left, format_.BitsPerPixel, scanlinePad_);
  const int used = (rect.Right - rect.Left) * bytesPerPixel;
  const int rows = static_cast<int>(image_.Scratch.size() / static_cast<std::size_t>(rowBytes));
  for (int top = rect.Top; top < rect.Bottom; top += rows) {
    const int count = std::min(rows, rect.Bottom - top);
    for (int y = 0; y < count; ++y) {
      std::uint8_t* to = image_.Scratch.data() + static_cast<std::ptrdiff_t>(y) * rowBytes;
      const std::uint8_t* from = image_.Pixels + static_cast<std::ptrdiff_t>(top + y) * image_.Stride +
                                 static_cast<std::ptrdiff_t>(rect.Left) * bytesPerPixel;
      std::memcpy(to, from, static_cast<std::size_t>(used));
      if (swapped_) {
        for (int x = 0; x + bytesPerPixel <= used; x += bytesPerPixel) std::reverse(to + x, to + x + bytesPerPixel);
      }
    }
    xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<std::uint16_t>(rect.Right - rect.Left),
                  static_cast<std::uint16_t>(count), static_cast<std::int16_t>(rect.Left),
                  static_cast<std::int16_t>(top), 0, depth_, static_cast<std::uint32_t>(count * rowBytes),
                  image_.Scratch.data());
  }
}
