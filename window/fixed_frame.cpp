#include "window/fixed_frame.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace ravelko {
namespace {

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr std::uint32_t kHintFunctions = 1u << 0;
constexpr std::uint32_t kHintDecorations = 1u << 1;
constexpr std::uint32_t kFunctionMove = 1u << 2;
constexpr std::uint32_t kFunctionClose = 1u << 5;
constexpr std::uint32_t kDecorBorder = 1u << 1;
constexpr std::uint32_t kDecorTitle = 1u << 3;
constexpr std::uint32_t kDecorMenu = 1u << 4;

// The atom's name is sent at once and its number taken later, so that the server answers while
// the window is being made instead of being waited for.
class AtomRequest {
 public:
  AtomRequest(xcb_connection_t* connection, const char* name)
      : connection_(connection),
        cookie_(xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name)) {
    xcb_flush(connection);
  }
  xcb_atom_t Atom() {
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection_, cookie_, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }

 private:
  xcb_connection_t* connection_;
  xcb_intern_atom_cookie_t cookie_;
};

}  // namespace

void MarkFixedDialogFrame(QWidget* window) {
  const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return;
  if (!window->isWindow()) return;
  xcb_connection_t* connection = x11->connection();
  // Not window->winId(): it marks the widget native, and a native widget with a parent (the error
  // box over the form) makes every control of that parent a native X window too. Creating the
  // top-level's window and asking its QWindow for the id leaves the controls drawn inside the form.
  AtomRequest hintsAtom(connection, "_MOTIF_WM_HINTS");
  window->createWinId();
  const auto native = window->windowHandle() != nullptr
                          ? static_cast<xcb_window_t>(window->windowHandle()->winId())
                          : xcb_window_t{0};
  const xcb_atom_t hints = hintsAtom.Atom();
  if (native == 0 || hints == XCB_ATOM_NONE) return;
  const std::array<std::uint32_t, 5> value{kHintFunctions | kHintDecorations, kFunctionMove | kFunctionClose,
                                           kDecorBorder | kDecorTitle | kDecorMenu, 0, 0};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, native, hints, hints, 32,
                      static_cast<std::uint32_t>(value.size()), value.data());
  xcb_flush(connection);
}

}  // namespace ravelko
