/*
 * Writes two window properties straight to the X server through the connection Qt already holds.
 * RequestToolFrame has atom turn each property name into the server's number for it, stores the
 * values on the window and flushes. Without an X11 connection it returns before touching the
 * window, and a name without an atom skips just its own property.
 */
#include "ui/WindowManagerHints.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace WindowManagerHints {
namespace {

// The Motif hints as window managers read them: five 32-bit fields.
constexpr uint32_t kHintsFunctions = 1u << 0;
constexpr uint32_t kHintsDecorations = 1u << 1;
constexpr uint32_t kFunctionResize = 1u << 1;
constexpr uint32_t kFunctionMove = 1u << 2;
constexpr uint32_t kDecorBorder = 1u << 1;
constexpr uint32_t kDecorResizeHandle = 1u << 2;
constexpr uint32_t kDecorTitle = 1u << 3;

// Waits for the server's answer. The 0 lets the server create an unknown name, so XCB_ATOM_NONE
// means that the request itself failed.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply) {
        return XCB_ATOM_NONE;
    }
    const xcb_atom_t result = reply->atom;
    std::free(reply);
    return result;
}

} // namespace

void RequestToolFrame(QWidget& window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());

    const xcb_atom_t motif = atom(connection, "_MOTIF_WM_HINTS");
    if (motif != XCB_ATOM_NONE) {
        // Flags 1|2 = 3 make the next two fields count: functions 4|2 = 6, decorations 2|4|8 = 14.
        const std::array<uint32_t, 5> hints{kHintsFunctions | kHintsDecorations,
                                            kFunctionMove | kFunctionResize,
                                            kDecorBorder | kDecorResizeHandle | kDecorTitle, 0, 0};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, motif, motif, 32,
                            static_cast<uint32_t>(hints.size()), hints.data());
    }
    const xcb_atom_t type = atom(connection, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t utility = atom(connection, "_NET_WM_WINDOW_TYPE_UTILITY");
    if (type != XCB_ATOM_NONE && utility != XCB_ATOM_NONE) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, type, XCB_ATOM_ATOM, 32, 1,
                            &utility);
    }
    // xcb buffers requests; unflushed, they could reach the server late.
    xcb_flush(connection);
}

} // namespace WindowManagerHints
