#include "WindowOwner.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <memory>

namespace florvane::platform {

namespace {

xcb_window_t clientLeaderOf(xcb_connection_t* connection, xcb_window_t window)
{
    const char name[] = "WM_CLIENT_LEADER";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return XCB_WINDOW_NONE;
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, window, atom->atom, XCB_ATOM_WINDOW, 0, 1),
                               nullptr),
        &std::free);
    if (!reply || xcb_get_property_value_length(reply.get()) != sizeof(xcb_window_t))
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

} // namespace

void setWindowOwner(QWidget* window, QWidget* owner)
{
    // Other platforms (offscreen among them) may still offer an X11
    // interface of their own without a connection to a window manager.
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const auto windowId = static_cast<xcb_window_t>(window->winId());
    // Transient for the client leader is how X11 says "owned by the
    // application"; the toolkit sets it so for tool windows.
    const xcb_window_t ownerId = owner ? static_cast<xcb_window_t>(owner->winId())
                                       : clientLeaderOf(connection, windowId);
    if (ownerId == XCB_WINDOW_NONE)
        return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, windowId, XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &ownerId);
    xcb_flush(connection);
}

} // namespace florvane::platform
