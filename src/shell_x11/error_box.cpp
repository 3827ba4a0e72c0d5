#include "shell_x11/error_box.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>

#include "shell_x11/connection.h"
#include "shell_x11/line.h"
#include "shell_x11/pixel_format.h"
#include "shell_x11/process.h"
#include "shell_x11/text.h"
#include "toolkit/error_message.h"
#include "toolkit/xpm.h"

#include "ERRORICON.xpm"

namespace {

constexpr int kMargin = kBoxMargin, kIcon = kBoxIcon, kButtonWidth = kBoxButtonWidth, kButtonHeight = kBoxButtonHeight;

class TBox {
 public:
  TBox(const TBoxOwner& owner, std::string_view caption, const std::vector<TBoxLine>& lines);
  TBox(const TBox&) = delete;
  TBox& operator=(const TBox&) = delete;
  ~TBox();

  void Run();

 private:
  void Draw();
  bool Dismisses(const xcb_generic_event_t& event);
  bool OnButton(int x, int y) const {
    return x >= buttonX_ && x < buttonX_ + kButtonWidth && y >= buttonY_ && y < buttonY_ + kButtonHeight;
  }

  const TBoxOwner& owner_;
  const TBoxKit& kit_;
  xcb_connection_t* connection_;
  const std::vector<TBoxLine>& lines_;
  // The box's requests, unchecked: an error of one of them is the box
  // refused (the server's memory, another client's doing).
  TRequests requests_;
  xcb_window_t window_ = 0;
  xcb_gcontext_t gc_ = 0;
  int width_ = 0, height_ = 0, textY_ = 0, buttonX_ = 0, buttonY_ = 0;
  // Whether the latest mouse press was Button1 on OK; a release counts only after such a press.
  bool pressed_ = false;
};

TBox::TBox(const TBoxOwner& owner, std::string_view caption, const std::vector<TBoxLine>& lines)
    : owner_(owner),
      kit_(*owner.Kit),
      connection_(kit_.Connection),
      lines_(lines),
      requests_(connection_, false) {
  const int lineHeight = kit_.Ascent + kit_.Descent + 2;
  int textWidth = 0;
  for (const TBoxLine& line : lines_) textWidth = std::max(textWidth, line.Width);
  const int textHeight = kit_.Font != 0 ? static_cast<int>(lines_.size()) * lineHeight : 0;
  width_ = std::max(kMargin * 3 + kIcon + textWidth + kMargin, 240);
  const int top = std::max(kIcon, textHeight);
  height_ = kMargin + top + kMargin + kButtonHeight + kMargin;
  textY_ = kMargin + (top - textHeight) / 2 + kit_.Ascent + 1;
  buttonX_ = (width_ - kButtonWidth) / 2;
  buttonY_ = height_ - kMargin - kButtonHeight;

  // Centred on the owner's window, or on the screen; on the screen either
  // way (another client may have said the window is anywhere).
  const xcb_screen_t& screen = *kit_.Screen;
  int x = (screen.width_in_pixels - width_) / 2, y = (screen.height_in_pixels - height_) / 2;
  if (owner.Parent != 0 && owner.Place != nullptr) {
    x = owner.Place->X + (owner.Place->Width - width_) / 2;
    y = owner.Place->Y + (owner.Place->Height - height_) / 2;
  }
  x = std::clamp(x, 0, std::max(0, screen.width_in_pixels - width_));
  y = std::clamp(y, 0, std::max(0, screen.height_in_pixels - height_));

  const TWindowTexts* texts = nullptr;
  for (const auto& [made, madeTexts] : kit_.Captions) {
    if (made == caption) texts = &madeTexts;
  }
  TWindowTexts other;
  if (texts == nullptr) {
    other = WindowTexts(caption, kit_.ClassName);
    texts = &other;
  }
  const TWindowDesign design{x,
                             y,
                             width_,
                             height_,
                             screen.root_visual,
                             screen.root_depth,
                             0,
                             kit_.Face,
                             XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_BUTTON_PRESS |
                                 XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                             true};
  window_ = MakeWindow(&screen, kit_.Atoms, design, *texts, requests_);
  if (owner.Parent != 0) SetProperty(requests_, window_, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner.Parent);
  SetProperty(requests_, window_, kit_.Atoms.NetWmState, XCB_ATOM_ATOM, 32, 1, &kit_.Atoms.NetWmStateModal);
  SetProperty(requests_, window_, kit_.Atoms.NetWmWindowType, XCB_ATOM_ATOM, 32, 1,
              &kit_.Atoms.NetWmWindowTypeDialog);
  gc_ = xcb_generate_id(connection_);
  const std::array<std::uint32_t, 4> values{kit_.Ink, kit_.Face, kit_.Font, 0};
  const std::uint32_t mask = XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | (kit_.Font != 0 ? XCB_GC_FONT : 0);
  const std::array<std::uint32_t, 3> noFont{kit_.Ink, kit_.Face, 0};
  requests_.Add(xcb_create_gc(connection_, gc_, window_, mask, kit_.Font != 0 ? values.data() : noFont.data()));
  requests_.Add(xcb_map_window(connection_, window_));
  const std::uint32_t raised = XCB_STACK_MODE_ABOVE;
  requests_.Add(xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_STACK_MODE, &raised));
}

// What the box made goes, and is seen to go: a window the server would not
// destroy (short of memory) would stay on the screen, over the main
// window, with nobody to answer it; it is tried again. Where the server
// refused some of the box, its errors for the rest are taken here, so that
// none of them is written as a line.
TBox::~TBox() {
  if (xcb_connection_has_error(connection_) != 0) return;
  requests_.Add(xcb_free_gc(connection_, gc_));
  try {
    for (int attempt = 0; window_ != 0 && attempt < 3; ++attempt) {
      TRequests destroy(connection_, true);
      destroy.Add(xcb_destroy_window_checked(connection_, window_));
      try {
        destroy.Wait();  // any other error: it is not there to destroy
        window_ = 0;
      } catch (const std::bad_alloc&) {
        CheckConnection(connection_);
      }
    }
  } catch (...) {
    return;  // the connection's end is the report
  }
  // The errors of the box's unchecked requests have all come by now.
  while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_)) {
    const TOwned<xcb_generic_event_t> owned(event);
    if (event->response_type == 0) {
      const auto& error = *reinterpret_cast<const xcb_generic_error_t*>(event);
      if (!requests_.Covers(error.sequence)) ErrorArrived(ErrorOf(error));
    } else if (owner_.Others) {
      owner_.Others(*event);
    }
  }
}

void TBox::Draw() {
  if (!kit_.Icon.empty()) {
    xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<std::uint16_t>(kit_.IconSize),
                  static_cast<std::uint16_t>(kit_.IconSize), kMargin * 2, kMargin, 0, kit_.Screen->root_depth,
                  static_cast<std::uint32_t>(kit_.Icon.size()), kit_.Icon.data());
  }
  const auto text = [&](const TBoxLine& line, int x, int y) {
    if (kit_.Font == 0 || line.Glyphs.empty()) return;
    xcb_image_text_16(connection_, static_cast<std::uint8_t>(std::min<std::size_t>(line.Glyphs.size(), 255)), window_,
                      gc_, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), line.Glyphs.data());
  };
  const int lineHeight = kit_.Ascent + kit_.Descent + 2;
  for (std::size_t i = 0; i < lines_.size(); ++i) text(lines_[i], kMargin * 3 + kIcon, textY_ + static_cast<int>(i) * lineHeight);
  // The one button, the default one: a dark frame around a raised face.
  const auto colour = [&](std::uint32_t foreground, std::uint32_t background) {
    const std::array<std::uint32_t, 2> values{foreground, background};
    xcb_change_gc(connection_, gc_, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND, values.data());
  };
  const auto bx = static_cast<std::int16_t>(buttonX_), by = static_cast<std::int16_t>(buttonY_);
  colour(kit_.ButtonFace, kit_.Face);
  const xcb_rectangle_t face{bx, by, kButtonWidth, kButtonHeight};
  xcb_poly_fill_rectangle(connection_, window_, gc_, 1, &face);
  colour(kit_.Ink, kit_.Face);
  const xcb_rectangle_t outer{bx, by, kButtonWidth - 1, kButtonHeight - 1};
  xcb_poly_rectangle(connection_, window_, gc_, 1, &outer);
  colour(kit_.ButtonEdge, kit_.Face);
  const xcb_rectangle_t inner{static_cast<std::int16_t>(bx + 1), static_cast<std::int16_t>(by + 1), kButtonWidth - 3,
                              kButtonHeight - 3};
  xcb_poly_rectangle(connection_, window_, gc_, 1, &inner);
  colour(kit_.Ink, kit_.ButtonFace);
  text(kit_.Ok, buttonX_ + (kButtonWidth - kit_.Ok.Width) / 2, buttonY_ + (kButtonHeight + kit_.Ascent - kit_.Descent) / 2);
  colour(kit_.Ink, kit_.Face);
}

bool TBox::Dismisses(const xcb_generic_event_t& event) {
  switch (event.response_type & 0x7F) {
    case XCB_EXPOSE:
      if (reinterpret_cast<const xcb_expose_event_t&>(event).count == 0) Draw();
      return false;
    case XCB_KEY_PRESS:
      return kit_.Answers[reinterpret_cast<const xcb_key_press_event_t&>(event).detail];
    case XCB_BUTTON_PRESS: {
      const auto& press = reinterpret_cast<const xcb_button_press_event_t&>(event);
      pressed_ = press.detail == 1 && OnButton(press.event_x, press.event_y);
      return false;
    }
    case XCB_BUTTON_RELEASE: {
      // Pressed on OK and let go on it; a press is over once let go
      // anywhere (a later release on OK whose press never came is none).
      const auto& release = reinterpret_cast<const xcb_button_release_event_t&>(event);
      if (release.detail != 1) return false;
      const bool answered = pressed_ && OnButton(release.event_x, release.event_y);
      pressed_ = false;
      return answered;
    }
    case XCB_CLIENT_MESSAGE: {
      // WM_DELETE_WINDOW in format 32; the same bytes in another format
      // are not a close.
      const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
      return message.type == kit_.Atoms.WmProtocols && message.format == 32 &&
             message.data.data32[0] == kit_.Atoms.WmDeleteWindow;
    }
    default:
      return false;
  }
}

xcb_window_t WindowOf(const xcb_generic_event_t& event) {
  switch (event.response_type & 0x7F) {
    case XCB_EXPOSE:
      return reinterpret_cast<const xcb_expose_event_t&>(event).window;
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
      return reinterpret_cast<const xcb_key_press_event_t&>(event).event;
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
      return reinterpret_cast<const xcb_button_press_event_t&>(event).event;
    case XCB_CLIENT_MESSAGE:
      return reinterpret_cast<const xcb_client_message_event_t&>(event).window;
    case XCB_DESTROY_NOTIFY:
      return reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window;
    case XCB_MAP_NOTIFY:
      return reinterpret_cast<const xcb_map_notify_event_t&>(event).window;
    case XCB_UNMAP_NOTIFY:
      return reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window;
    case XCB_CONFIGURE_NOTIFY:
      return reinterpret_cast<const xcb_configure_notify_event_t&>(event).window;
    case XCB_REPARENT_NOTIFY:
      return reinterpret_cast<const xcb_reparent_notify_event_t&>(event).window;
    default:
      return 0;
  }
}

void TBox::Run() {
  for (;;) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      const TOwned<xcb_generic_event_t> owned(event);
      if (event->response_type == 0) {
        const auto& error = *reinterpret_cast<const xcb_generic_error_t*>(event);
        // The box cannot be had: the line is the report.
        if (requests_.Covers(error.sequence)) return;
        if (owner_.Others) owner_.Others(*event);
        continue;
      }
      const bool ours = WindowOf(*event) == window_;
      if (!ours) {
        if (owner_.Others) owner_.Others(*event);
      } else if ((event->response_type & 0x7F) == XCB_DESTROY_NOTIFY && (event->response_type & 0x80) == 0) {
        // Destroyed by another client: as good as answered.
        window_ = 0;
        return;
      } else if (Dismisses(*event)) {
        return;
      }
    }
    CheckConnection(connection_);
    WaitForServer(connection_, -1);
  }
}

}  // namespace

void ShowErrorBox(const TBoxOwner* owner, std::string_view caption, std::string_view message) {
  std::fflush(stderr);
  TLine().Name(caption).Text(": ").Text(message).Write(LinesFd());
  if (owner == nullptr || owner->Kit == nullptr || owner->Kit->Connection == nullptr) return;
  TBoxKit& kit = *owner->Kit;
  // A connection that has ended shows nothing: the line is the report.
  if (xcb_connection_has_error(kit.Connection) != 0) return;
  try {
    FinishKit(kit, kOutOfMemory);  // a box before the window was shown
    // The message laid out ahead needs nothing new; any other is measured.
    const std::vector<TBoxLine>* lines = &kit.Lines;
    std::vector<TBoxLine> measured;
    if (message != kit.Message && kit.Font != 0) {
      TBoxText text = LayOut(kit.Connection, kit.Font, message);
      if (text.Refused) return;  // no layout to be had: the line is the report
      measured = std::move(text.Lines);
      lines = &measured;
    }
    TBox box(*owner, caption, *lines);
    box.Run();
  } catch (...) {
    // No memory for the box, or the connection closed for want of it: the
    // line above is the report.
  }
}
