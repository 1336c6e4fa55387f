// Looks at an X display as a window manager's user would see it: which client windows it manages,
// their properties, their frames and the pixels of a frame's parts. Connects with xcb.
#pragma once

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/wait_until.h"

namespace ravelko::testing {

template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

class X11Probe {
 public:
  explicit X11Probe(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
    if (connected()) root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }
  ~X11Probe() { xcb_disconnect(connection_); }
  X11Probe(const X11Probe&) = delete;
  X11Probe& operator=(const X11Probe&) = delete;

  bool connected() const { return xcb_connection_has_error(connection_) == 0; }
  xcb_connection_t* connection() const { return connection_; }
  xcb_window_t root() const { return root_; }

  xcb_atom_t Atom(const char* name) const {
    auto cookie = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

  std::string AtomName(xcb_atom_t atom) const {
    XcbReply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr), &std::free);
    if (!reply) return {};
    return std::string(xcb_get_atom_name_name(reply.get()),
                       static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
  }

  // A property's bytes, or nullopt when the window does not have it.
  std::optional<std::string> Property(xcb_window_t window, const char* name) const {
    auto cookie = xcb_get_property(connection_, 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16);
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, nullptr),
                                             &std::free);
    if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
  }

  // A property of 32-bit items (atoms, cardinals, Motif hints); empty when there is none.
  std::vector<std::uint32_t> Words(xcb_window_t window, const char* name) const {
    const std::optional<std::string> bytes = Property(window, name);
    std::vector<std::uint32_t> words(bytes ? bytes->size() / 4 : 0);
    if (!words.empty()) std::memcpy(words.data(), bytes->data(), words.size() * 4);
    return words;
  }

  std::vector<std::string> AtomNames(xcb_window_t window, const char* name) const {
    std::vector<std::string> names;
    for (std::uint32_t atom : Words(window, name)) names.push_back(AtomName(atom));
    return names;
  }

  std::vector<xcb_window_t> Children(xcb_window_t window) const {
    XcbReply<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr), &std::free);
    if (!reply) return {};
    const xcb_window_t* children = xcb_query_tree_children(reply.get());
    return {children, children + xcb_query_tree_children_length(reply.get())};
  }

  xcb_window_t Parent(xcb_window_t window) const {
    XcbReply<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr), &std::free);
    return reply ? reply->parent : xcb_window_t{XCB_WINDOW_NONE};
  }

  // The top-level window under the root that holds `window` (its window manager frame, or the
  // window itself when nothing reparented it).
  xcb_window_t TopLevel(xcb_window_t window) const {
    for (xcb_window_t parent; (parent = Parent(window)) != root_ && parent != XCB_WINDOW_NONE;)
      window = parent;
    return window;
  }

  struct Box {
    int x = 0, y = 0, width = 0, height = 0;
  };
  std::optional<Box> Geometry(xcb_window_t window) const {
    XcbReply<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr), &std::free);
    if (!reply) return std::nullopt;
    return Box{reply->x, reply->y, reply->width, reply->height};
  }

  bool Viewable(xcb_window_t window) const {
    XcbReply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr),
        &std::free);
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
  }

  // The managed client window (it has WM_STATE) whose _NET_WM_NAME is `title`, or none.
  xcb_window_t FindClient(const std::string& title) const { return FindBelow(root_, title, true); }
  // The shown window whose _NET_WM_NAME is `title`, managed or not (a display without a window
  // manager), or none.
  xcb_window_t FindShown(const std::string& title) const { return FindBelow(root_, title, false); }

  // Where a window's top-left corner is on the screen, in screen pixels.
  std::optional<std::pair<int, int>> ScreenPosition(xcb_window_t window) const {
    XcbReply<xcb_translate_coordinates_reply_t> reply(
        xcb_translate_coordinates_reply(connection_,
                                        xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr),
        &std::free);
    if (!reply) return std::nullopt;
    return std::pair<int, int>{reply->dst_x, reply->dst_y};
  }

  // Asks a window to close as a window manager's close box does (WM_DELETE_WINDOW).
  void AskToClose(xcb_window_t window) const {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom("WM_PROTOCOLS");
    message.data.data32[0] = Atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection_);
  }

  // The pixels of a window (24-bit colour, one 32-bit word a pixel, row by row).
  struct Image {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const {
      return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)] &
             0xFFFFFFu;
    }
  };
  std::optional<Image> Grab(xcb_window_t window) const {
    const std::optional<Box> box = Geometry(window);
    if (!box) return std::nullopt;
    auto cookie =
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                      static_cast<std::uint16_t>(box->width), static_cast<std::uint16_t>(box->height), ~0u);
    XcbReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(connection_, cookie, nullptr), &std::free);
    const std::size_t count = static_cast<std::size_t>(box->width) * static_cast<std::size_t>(box->height);
    if (!reply || static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) < count * 4)
      return std::nullopt;
    Image image{box->width, box->height, std::vector<std::uint32_t>(count)};
    std::memcpy(image.pixels.data(), xcb_get_image_data(reply.get()), count * 4);
    return image;
  }

  // Creates and maps a plain top-level window with this title, as any program would.
  xcb_window_t MapPlainWindow(const std::string& title, int width, int height) const {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const xcb_window_t window = xcb_generate_id(connection_);
    const std::uint32_t background = screen->white_pixel;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 0, 0,
                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &background);
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"),
                        8, static_cast<std::uint32_t>(title.size()), title.data());
    xcb_map_window(connection_, window);
    xcb_flush(connection_);
    return window;
  }

  // The text the CLIPBOARD selection's owner gives as UTF8_STRING, asked for from a window of our
  // own; nullopt when nobody owns it or no answer comes within a few seconds.
  std::optional<std::string> ClipboardText() const {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    const xcb_window_t requestor = xcb_generate_id(connection_);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, requestor, root_, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
    const xcb_atom_t property = Atom("RAVELKO_TEST_CLIPBOARD");
    xcb_convert_selection(connection_, requestor, Atom("CLIPBOARD"), Atom("UTF8_STRING"), property,
                          XCB_CURRENT_TIME);
    xcb_flush(connection_);
    std::optional<std::string> text;
    WaitUntil(
        [&] {
          // Every event queued is looked at before the next poll.
          for (XcbReply<xcb_generic_event_t> event(xcb_poll_for_event(connection_), &std::free); event;
               event.reset(xcb_poll_for_event(connection_))) {
            if ((event->response_type & 0x7F) != XCB_SELECTION_NOTIFY) continue;
            const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
            if (notify->property != XCB_ATOM_NONE) text = Property(requestor, "RAVELKO_TEST_CLIPBOARD");
            return true;
          }
          return false;
        },
        std::chrono::seconds(5), std::chrono::milliseconds(10));
    Destroy(requestor);
    return text;
  }

  void Destroy(xcb_window_t window) const {
    xcb_destroy_window(connection_, window);
    xcb_flush(connection_);
  }

 private:
  xcb_window_t FindBelow(xcb_window_t window, const std::string& title, bool managed) const {
    for (xcb_window_t child : Children(window)) {
      if (Property(child, "_NET_WM_NAME") == title &&
          (managed ? Property(child, "WM_STATE").has_value() : Viewable(child)))
        return child;
      if (xcb_window_t found = FindBelow(child, title, managed); found != XCB_WINDOW_NONE) return found;
    }
    return XCB_WINDOW_NONE;
  }

  xcb_connection_t* connection_;
  xcb_window_t root_ = XCB_WINDOW_NONE;
};

}  // namespace ravelko::testing
