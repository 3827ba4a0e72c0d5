// Pixels: the screen's, pictures in files, and comparing them.
#include "probe.h"

#include "MAINICON.xpm"

namespace probe {

Target ParseTarget(const char* text) {
  if (std::strncmp(text, "root:", 5) == 0) {
    Rect area;
    if (std::sscanf(text + 5, "%d,%d,%d,%d", &area.X, &area.Y, &area.Width, &area.Height) != 4) {
      Fail(std::string("not an area: ") + text);
    }
    return {root, area};
  }
  const Window window = ParseWindow(text);
  XWindowAttributes a{};
  if (XGetWindowAttributes(display, window, &a) == 0) Fail("no window " + Hex(window));
  return {window, {0, 0, a.width, a.height}};
}

// Channels read through the visual's masks, scaled to 8 bits (rounded down,
// so that 5 bits of 30 read 246).
std::uint32_t Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long most = mask >> shift;
  return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255 / most);
}

Picture Shot(const Target& target) {
  XWindowAttributes a{};
  if (XGetWindowAttributes(display, target.Drawable, &a) == 0) Fail("no window " + Hex(target.Drawable));
  const int before = errors;
  XImage* image = XGetImage(display, target.Drawable, target.Area.X, target.Area.Y,
                            static_cast<unsigned>(target.Area.Width), static_cast<unsigned>(target.Area.Height),
                            AllPlanes, ZPixmap);
  XSync(display, False);
  if (image == nullptr || errors != before) Fail("cannot read the pixels of " + Hex(target.Drawable));
  Picture picture{image->width, image->height, {}};
  picture.Pixels.reserve(static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height));
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      picture.Pixels.push_back(Channel(pixel, a.visual->red_mask) << 16 | Channel(pixel, a.visual->green_mask) << 8 |
                               Channel(pixel, a.visual->blue_mask));
    }
  }
  XDestroyImage(image);
  return picture;
}

void WritePpm(const Picture& picture, const std::string& path) {
  std::ofstream file(path, std::ios::binary);
  file << "P6\n" << picture.Width << ' ' << picture.Height << "\n255\n";
  for (const std::uint32_t pixel : picture.Pixels) {
    const std::array<char, 3> rgb{static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8), static_cast<char>(pixel)};
    file.write(rgb.data(), 3);
  }
  if (!file.flush()) Fail("cannot write " + path);
}

void WriteText(const Picture& picture, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) Fail("cannot write " + path);
  for (int y = 0; y < picture.Height; ++y) {
    for (int x = 0; x < picture.Width; ++x) {
      const std::uint32_t p = picture.At(x, y);
      std::fprintf(file, "%d %d %u %u %u\n", x, y, p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF);
    }
  }
  if (std::fclose(file) != 0) Fail("cannot write " + path);
}

Picture ReadPpm(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, most = 0;
  file >> magic >> width >> height >> most;
  file.get();
  if (!file || magic != "P6" || most != 255 || width <= 0 || height <= 0) Fail("not a P6 picture: " + path);
  Picture picture{width, height, {}};
  std::vector<unsigned char> bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) Fail("the picture ends early: " + path);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    picture.Pixels.push_back(std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2]);
  }
  return picture;
}

std::string Rgb(std::uint32_t pixel) {
  return std::to_string(pixel >> 16 & 0xFF) + " " + std::to_string(pixel >> 8 & 0xFF) + " " +
         std::to_string(pixel & 0xFF);
}

Difference Compare(const Picture& shown, const Picture& expected, const std::optional<Rect>& except) {
  if (shown.Width != expected.Width || shown.Height != expected.Height) {
    return {static_cast<long>(expected.Pixels.size()), "the window is " + std::to_string(shown.Width) + "x" +
                                                           std::to_string(shown.Height) + ", the picture " +
                                                           std::to_string(expected.Width) + "x" +
                                                           std::to_string(expected.Height)};
  }
  Difference d;
  for (int y = 0; y < shown.Height; ++y) {
    for (int x = 0; x < shown.Width; ++x) {
      if (except && x >= except->X && x < except->X + except->Width && y >= except->Y &&
          y < except->Y + except->Height) {
        continue;
      }
      if (shown.At(x, y) == expected.At(x, y)) continue;
      if (d.Count++ == 0) {
        d.First = "first at " + std::to_string(x) + "," + std::to_string(y) + ": shown " + Rgb(shown.At(x, y)) +
                  ", expected " + Rgb(expected.At(x, y));
      }
    }
  }
  return d;
}

void Keep(const Picture& shown, const Picture& expected, const std::string& folder) {
  WritePpm(shown, folder + "/shown.ppm");
  WritePpm(expected, folder + "/expected.ppm");
  if (shown.Width != expected.Width || shown.Height != expected.Height) return;
  Picture diff = expected;
  for (std::size_t i = 0; i < diff.Pixels.size(); ++i) {
    // The expected picture dimmed, each differing pixel bright red.
    const std::uint32_t p = expected.Pixels[i];
    diff.Pixels[i] = shown.Pixels[i] != p ? 0xFF0000u : ((p >> 1) & 0x7F7F7Fu) + 0x404040u;
  }
  WritePpm(diff, folder + "/diff.ppm");
}

// Where `part` stands in `picture`, exactly; none when it is nowhere.
std::optional<std::pair<int, int>> Locate(const Picture& picture, const Picture& part) {
  for (int y = 0; y + part.Height <= picture.Height; ++y) {
    for (int x = 0; x + part.Width <= picture.Width; ++x) {
      bool same = true;
      for (int j = 0; same && j < part.Height; ++j) {
        for (int i = 0; same && i < part.Width; ++i) same = picture.At(x + i, y + j) == part.At(i, j);
      }
      if (same) return std::pair{x, y};
    }
  }
  return std::nullopt;
}

TBitmap ReadPng(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (bytes.empty()) Fail("cannot read " + path);
  try {
    return DecodePng(bytes);
  } catch (const std::exception& error) {
    Fail(path + ": " + error.what());
  }
}

namespace {

int RunIcon(const Args& a) {
  Need(a, 2);
  const Property p = Read(ParseWindow(a[1].c_str()), AtomOf("_NET_WM_ICON"));
  std::vector<TBitmap> wanted;
  for (std::size_t i = 2; i < a.size(); ++i) wanted.push_back(ReadPng(a[i]));
  if (wanted.empty()) wanted.push_back(XpmPicture(MAINICON_xpm));
  std::vector<TBitmap> shown;
  for (std::size_t at = 0; at + 2 <= p.Longs.size();) {
    const long w = p.Longs[at], h = p.Longs[at + 1];
    const auto count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    if (w <= 0 || h <= 0 || at + 2 + count > p.Longs.size()) Fail("_NET_WM_ICON is malformed");
    TBitmap icon{static_cast<int>(w), static_cast<int>(h), {}};
    for (std::size_t i = 0; i < count; ++i) icon.Pixels.push_back(static_cast<std::uint32_t>(p.Longs[at + 2 + i]));
    std::printf("size %ldx%ld\n", w, h);
    shown.push_back(std::move(icon));
    at += 2 + count;
  }
  for (const TBitmap& want : wanted) {
    const std::string size = std::to_string(want.Width) + "x" + std::to_string(want.Height);
    const auto icon = std::find_if(shown.begin(), shown.end(),
                                   [&](const TBitmap& b) { return b.Width == want.Width && b.Height == want.Height; });
    if (icon == shown.end()) Fail("no " + size + " icon");
    long differ = 0;
    for (std::size_t i = 0; i < want.Pixels.size(); ++i) {
      const std::uint32_t got = icon->Pixels[i], expected = want.Pixels[i];
      // Fully transparent pixels have no colour to compare.
      if (got == expected || ((got >> 24) == 0 && (expected >> 24) == 0)) continue;
      if (differ++ == 0) {
        std::printf("first difference at %zu,%zu: %08x, the icon has %08x\n", i % static_cast<std::size_t>(want.Width),
                    i / static_cast<std::size_t>(want.Width), got, expected);
      }
    }
    if (differ > 0) Fail(std::to_string(differ) + " pixels of the " + size + " icon differ");
    std::printf("%s equals the program's icon\n", size.c_str());
  }
  return 0;
}

int RunShot(const Args& a) {
  Need(a, 3);
  const Picture shot = Shot(ParseTarget(a[1].c_str()));
  if (a[2].ends_with(".txt")) {
    WriteText(shot, a[2]);
  } else if (a[2].ends_with(".png")) {
    TBitmap opaque{shot.Width, shot.Height, {}};
    for (const std::uint32_t p : shot.Pixels) opaque.Pixels.push_back(0xFF000000u | p);
    const std::vector<std::uint8_t> png = EncodePng(opaque);
    std::ofstream file(a[2], std::ios::binary);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!file.flush()) Fail("cannot write " + a[2]);
  } else {
    WritePpm(shot, a[2]);
  }
  return 0;
}

int RunSame(const Args& a) {
  Need(a, 3);
  const Target target = ParseTarget(a[1].c_str());
  const Picture expected = ReadPpm(a[2]);
  std::optional<Rect> except;
  std::string keep;
  for (std::size_t i = 3; i + 1 < a.size(); i += 2) {
    if (a[i] == "keep") keep = a[i + 1];
    if (a[i] == "except") {
      const Rect other = GeometryOf(FrameOf(ParseWindow(a[i + 1].c_str())));
      const Rect self = target.Drawable == root ? target.Area : InsideOf(target.Drawable);
      except = Rect{other.X - self.X, other.Y - self.Y, other.Width, other.Height};
    }
  }
  Picture shown;
  Difference d;
  const char* limit = std::getenv("XPROBE_SAME_MS");
  if (Poll(limit != nullptr ? std::atoi(limit) : 10000, [&] {
        shown = Shot(target);
        d = Compare(shown, expected, except);
        return d.Count == 0;
      })) {
    return 0;
  }
  if (!keep.empty()) Keep(shown, expected, keep);
  Fail(std::to_string(d.Count) + " pixels differ from " + a[2] + "; " + d.First +
       (keep.empty() ? std::string() : "; see " + keep));
  return 0;
}

const TCommand kCommands[] = {
    {"icon", RunIcon},
    {"shot", RunShot},
    {"same", RunSame},
};

}  // namespace

std::span<const TCommand> PictureCommands() { return kCommands; }

}  // namespace probe
